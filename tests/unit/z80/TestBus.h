// A bus for the processor's tests: 64 KB of RAM, ports that answer from a
// table (0xFF for ports not listed), and a record of every call with the
// T-state at which its cycle starts, e.g. {kRead, 0x9000, 0x5A, 11}. Port
// accesses and traps are also written as text, in order:
//   "InByte(12FE)"  "OutByte(00FE,07)"  "Trap(FC)"
#pragma once

#include "z80/z80.h"

#include <array>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace qelo::test::z80 {

struct TestBus {
    enum Kind { kFetch, kRead, kWrite, kIn, kOut, kInternal, kAcknowledge };
    struct Access {
        Kind kind;
        uint16_t address; // the port for kIn and kOut
        int value;        // the byte read or written; for kInternal the T-states
        int t;
        bool operator==(const Access&) const = default;
    };

    std::array<uint8_t, 65536> memory{};
    std::map<uint16_t, uint8_t> portAnswer;
    std::vector<Access> accesses;
    std::vector<std::string> calls;
    // Called by Trap after it is recorded, when set.
    std::function<void()> trapAction;
    uint8_t acknowledgeWith = 0xFF;
    // Ports not in portAnswer answer with their high byte instead of 0xFF.
    bool portFromHighByte = false;

    uint8_t Fetch(uint16_t address, int& t) {
        accesses.push_back({kFetch, address, memory[address], t});
        return memory[address];
    }
    uint8_t Read(uint16_t address, int& t) {
        accesses.push_back({kRead, address, memory[address], t});
        return memory[address];
    }
    void Write(uint16_t address, uint8_t value, int& t) {
        accesses.push_back({kWrite, address, value, t});
        memory[address] = value;
    }
    uint8_t In(uint16_t port, int& t) {
        const auto it = portAnswer.find(port);
        const uint8_t value = it != portAnswer.end() ? it->second
                              : portFromHighByte     ? static_cast<uint8_t>(port >> 8)
                                                     : 0xFF;
        accesses.push_back({kIn, port, value, t});
        char text[32];
        std::snprintf(text, sizeof text, "InByte(%04X)", port);
        calls.push_back(text);
        return value;
    }
    void Out(uint16_t port, uint8_t value, int& t) {
        accesses.push_back({kOut, port, value, t});
        char text[32];
        std::snprintf(text, sizeof text, "OutByte(%04X,%02X)", port, value);
        calls.push_back(text);
    }
    void Internal(uint16_t address, int n, int& t) {
        accesses.push_back({kInternal, address, n, t});
    }
    uint8_t Acknowledge(int& t) {
        accesses.push_back({kAcknowledge, 0, acknowledgeWith, t});
        return acknowledgeWith;
    }
    uint8_t Peek(uint16_t address) const { return memory[address]; }
    bool Hooked(unsigned, bool) const { return false; }
    void BeforeFetch(uint16_t) {}
    void AfterFetch(uint16_t) {}
    int Deadline(int&) const { return ::z80::kStop; }
    void Trap(uint8_t op, int) {
        char text[16];
        std::snprintf(text, sizeof text, "Trap(%02X)", op);
        calls.push_back(text);
        if (trapAction) trapAction();
    }
};

using TestCpu = ::z80::Processor<TestBus>;

} // namespace qelo::test::z80
