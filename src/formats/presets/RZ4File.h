// RZ4File: the fixed record through which a whole preset file is read, sent, received and written.
//
// Made with every data byte zero, `cursor` at the start of `data`, `length` and `remaining` 0. It
// points into itself, so it is neither copied nor moved. Lives on the stack of one transfer; GUI
// thread only.
#pragma once

#include <cstdint>

struct RZ4File {
    /// The largest file the store reads and the most a download may collect.
    static constexpr int32_t CAPACITY = 100000;

    RZ4File() = default;
    RZ4File(RZ4File const&) = delete;
    RZ4File& operator=(RZ4File const&) = delete;

    unsigned char data[CAPACITY] = {};
    /// Where the next transfer step reads or writes; whoever fills or drains the record rewinds it.
    unsigned char* cursor = data;
    /// Valid bytes in `data`; what saveFile writes.
    int32_t length = 0;
    /// Bytes still to be sent while the record is drained step by step.
    int32_t remaining = 0;
};
