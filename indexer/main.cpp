/*
 * Starts the indexer: installs the log format, creates a console application and returns what
 * IndexCommand::run gives for its arguments.
 */
#include "indexer/IndexCommand.h"
#include "platform/LogFormat.h"

#include <QCoreApplication>

int main(int argc, char** argv)
{
    LogFormat::install();
    QCoreApplication application(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("lanternfly-index"));
    return IndexCommand::run(QCoreApplication::arguments());
}
