#pragma once

#include "indexer/ExtractionLimits.h"
#include "indexer/TextExtractor.h"

#include <optional>
#include <string>
#include <string_view>

// What the indexer and its document worker (lanternfly-index extract) say to
// each other over a socket: a file to read with its limits, and what it gave.
// Each message is a 4-byte length and that many bytes; a message that does not
// decode is the end of the conversation.
namespace ExtractionProtocol {

struct Request
{
    std::string path;
    long long size = 0;
    ExtractionLimits limits;
};

std::string encode(const Request& request);
std::optional<Request> decodeRequest(std::string_view message);
std::string encode(const Extraction& extraction);
// maxText bounds the text a worker may send back: it is the request's limit.
std::optional<Extraction> decodeExtraction(std::string_view message, size_t maxText);

// Blocking whole-message I/O for the worker's side; false at the end of the
// stream or on an error.
bool writeMessage(int fd, const std::string& message);
std::optional<std::string> readMessage(int fd, size_t maxBytes);

// A message as it goes over the socket: its length first.
std::string framed(const std::string& message);
constexpr size_t kMaxRequestBytes = 1u << 20;

} // namespace ExtractionProtocol
