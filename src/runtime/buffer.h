#pragma once
// A growable byte buffer with one cursor for reading and writing. Multi-byte numbers are
// little-endian whatever the machine. Writing at the cursor overwrites and grows the buffer
// as needed. A read that runs past the end answers 0, leaves the cursor at the end and sets
// error(); a seek outside 0..size() clamps and sets error() too. Nothing here throws.
#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

namespace bw {

class byte_buffer {
public:
    byte_buffer() = default;
    explicit byte_buffer(std::vector<uint8_t> bytes) : data_(std::move(bytes)) {}

    void write_u8(uint8_t v);
    void write_u32(uint32_t v);
    void write_s32(int32_t v);
    void write_f64(double v);
    void write_bytes(const uint8_t* p, size_t n);

    uint8_t read_u8();
    uint32_t read_u32();
    int32_t read_s32();
    double read_f64();

    void seek(size_t pos);
    size_t tell() const { return pos_; }
    size_t size() const { return data_.size(); }
    size_t remaining() const { return data_.size() - pos_; }
    void clear();  // empties the buffer, cursor and error

    bool error() const { return error_; }
    void clear_error() { error_ = false; }

    const std::vector<uint8_t>& bytes() const { return data_; }
    const uint8_t* data() const { return data_.data(); }

private:
    std::vector<uint8_t> data_;
    size_t pos_ = 0;
    bool error_ = false;

    void write_le(uint64_t v, int n);
    uint64_t read_le(int n);
};

} // namespace bw
