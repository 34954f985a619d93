// The kernel's socket tables (/proc/net/tcp and tcp6) as text of any shape.
#include "fuzz/targets/FuzzSupport.h"
#include "platform/TcpSocketTable.h"

#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    quietLogging();
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const std::vector<TcpSocketTable::Socket> sockets = TcpSocketTable::parse(text);
    // Every socket read is found again by its local end.
    for (const TcpSocketTable::Socket& socket : sockets) {
        if (!TcpSocketTable::ownerOf(sockets, socket.local, socket.state))
            fuzzFailure("a socket read is not found by its local end");
    }
    if (sockets.size() > size / 20 + 1)
        fuzzFailure("more sockets than lines could hold");
    return 0;
}
