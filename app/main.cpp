#include "app/Application.h"
#include "platform/LogFormat.h"
#include "platform/SystemInfo.h"

int main(int argc, char** argv)
{
    // One line per message with its severity and category ("info: balloon: ...").
    LogFormat::install();
    const SystemInfo system;
    return runLanternfly(argc, argv, system);
}
