// The daemon's own reading and writing of protocol messages: an 8-byte
// big-endian header {reserved, command type, content length} and items
// {type, length, value}; a MEMORY item carries a native-order address.
#pragma once

#include <stdint.h>

#include <chrono>
#include <vector>

namespace kv::outside::powerd_wire {

constexpr size_t kHeaderLen = 8;
constexpr uint16_t kCommandType = 1;
constexpr uint16_t kItemMemory = 1;
constexpr uint32_t kMaxContent = 65535;

// A whole message read from a stream socket, or false (peer closed, error,
// oversized, or nothing within the timeout).
bool readMessage(int fd, std::vector<uint8_t>* wire, std::chrono::milliseconds timeout);

// Command type and content of a message read by readMessage.
uint16_t commandType(const std::vector<uint8_t>& wire);
// The address of the first MEMORY item, or null.
void* firstAddress(const std::vector<uint8_t>& wire);

// Builds a message: header {0, type, announced} and, when itemType is not 0,
// one item {itemType, 8, address}. `announced` < 0: the real content length.
std::vector<uint8_t> message(uint16_t type, uint16_t itemType, const void* address,
                             int64_t announced = -1);

// Writes all bytes; false on error.
bool writeAll(int fd, const uint8_t* data, size_t size);

}  // namespace kv::outside::powerd_wire
