/*
 * Keeps a byte vector and one cursor, and sends each number through a pair of loops that shift
 * bytes out and in, lowest first. The typed methods just choose a width and a cast, so reads must
 * repeat the order and widths of the writes.
 */
#include "runtime/buffer.h"

#include <cstring>

namespace bw {

void byte_buffer::write_le(uint64_t v, int n) {
    if (pos_ + n > data_.size()) data_.resize(pos_ + n);
    for (int i = 0; i < n; ++i) data_[pos_++] = uint8_t(v >> (8 * i));
}

uint64_t byte_buffer::read_le(int n) {
    // The writes and seek keep the cursor within the size, so this subtraction can't wrap.
    if (data_.size() - pos_ < size_t(n)) {
        pos_ = data_.size();
        error_ = true;
        return 0;
    }
    uint64_t v = 0;
    for (int i = 0; i < n; ++i) v |= uint64_t(data_[pos_++]) << (8 * i);
    return v;
}

void byte_buffer::write_u8(uint8_t v) { write_le(v, 1); }
void byte_buffer::write_u32(uint32_t v) { write_le(v, 4); }
void byte_buffer::write_s32(int32_t v) { write_le(uint32_t(v), 4); }

void byte_buffer::write_f64(double v) {
    uint64_t bits;
    std::memcpy(&bits, &v, sizeof bits);
    write_le(bits, 8);
}

void byte_buffer::write_bytes(const uint8_t* p, size_t n) {
    // An empty source may come with a null pointer, which memcpy must not be given.
    if (n == 0) return;
    if (pos_ + n > data_.size()) data_.resize(pos_ + n);
    std::memcpy(data_.data() + pos_, p, n);
    pos_ += n;
}

uint8_t byte_buffer::read_u8() { return uint8_t(read_le(1)); }
uint32_t byte_buffer::read_u32() { return uint32_t(read_le(4)); }
int32_t byte_buffer::read_s32() { return int32_t(uint32_t(read_le(4))); }

double byte_buffer::read_f64() {
    uint64_t bits = read_le(8);
    double v;
    std::memcpy(&v, &bits, sizeof v);
    return v;
}

void byte_buffer::seek(size_t pos) {
    if (pos > data_.size()) {
        pos = data_.size();
        error_ = true;
    }
    pos_ = pos;
}

void byte_buffer::clear() {
    data_.clear();
    pos_ = 0;
    error_ = false;
}

} // namespace bw
