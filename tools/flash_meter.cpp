#include "flash_meter.h"

#include <algorithm>
#include <deque>
#include <map>
#include <vector>

#include "gfx/image.h"
#include "gfx/luminance.h"

namespace flash {
namespace {

constexpr int kW = 640, kH = 480, kBlock = 2;
constexpr int kBW = kW / kBlock, kBH = kH / kBlock;
constexpr int kFieldStep = 16 / kBlock;
constexpr int kCell = 4;  // blocks: 8 x 8 px
constexpr int kTogether = 4;                       // frames that count as at once
constexpr int kSecond = 60;

// One signal per block with its transitions (general: luminance; red: red amount).
class Signal {
public:
    Signal(double step, bool darker_below) : step_(step), darker_below_(darker_below) {
        lo_.assign(kBW * kBH, 0);
        hi_.assign(kBW * kBH, 0);
        way_.assign(kBW * kBH, 0);
        seen_.assign(kBW * kBH, 0);
        up_.assign(kBW * kBH, -1000);
        down_.assign(kBW * kBH, -1000);
    }

    // `v` the blocks' values this frame; marks the frame of each block's transition.
    void feed(const std::vector<float>& v, long long frame) {
        for (int i = 0; i < kBW * kBH; ++i) {
            const float s = v[size_t(i)];
            if (!seen_[size_t(i)]) {
                lo_[size_t(i)] = hi_[size_t(i)] = s;
                seen_[size_t(i)] = 1;
                continue;
            }
            float& lo = lo_[size_t(i)];
            float& hi = hi_[size_t(i)];
            int8_t& way = way_[size_t(i)];
            if (way >= 0) hi = std::max(hi, s);
            if (way <= 0) lo = std::min(lo, s);
            if (way <= 0 && s - lo >= step_ && (!darker_below_ || lo < 0.8f)) {
                way = 1;
                hi = s;
                up_[size_t(i)] = frame;
            } else if (way >= 0 && hi - s >= step_ && (!darker_below_ || s < 0.8f)) {
                way = -1;
                lo = s;
                down_[size_t(i)] = frame;
            }
        }
    }

    // Blocks whose last transition that way was within kTogether frames of `frame`.
    void recent(long long frame, std::vector<uint8_t>& up, std::vector<uint8_t>& down) const {
        for (int i = 0; i < kBW * kBH; ++i) {
            up[size_t(i)] = frame - up_[size_t(i)] < kTogether;
            down[size_t(i)] = frame - down_[size_t(i)] < kTogether;
        }
    }

private:
    float step_;
    bool darker_below_;
    std::vector<float> lo_, hi_;
    std::vector<int8_t> way_;
    std::vector<uint8_t> seen_;
    std::vector<long long> up_, down_;
};

struct FieldSize {
    int w, h;  // blocks
    int quarter() const { return w * h / 4; }
};

struct Field {
    int x = 0, y = 0;  // top-left block
    int way = 0;
    std::deque<long long> last_second;  // its transitions in the last kSecond frames
};

// Fields over the picture, each counting its area transitions for one signal.
class Fields {
public:
    Fields(FieldSize size, bool strict) : size_(size), strict_(strict) {
        // Every kFieldStep blocks, and flush with the right and bottom edges.
        auto places = [](int room, int size) {
            std::vector<int> at;
            for (int p = 0; p + size <= room; p += kFieldStep) at.push_back(p);
            if (at.back() != room - size) at.push_back(room - size);
            return at;
        };
        for (int y : places(kBH, size_.h))
            for (int x : places(kBW, size_.w)) fields_.push_back({x, y, 0, {}});
        sum_up_.assign(size_t(kBW + 1) * (kBH + 1), 0);
        sum_down_.assign(size_t(kBW + 1) * (kBH + 1), 0);
        up_.assign(kBW * kBH, 0);
        down_.assign(kBW * kBH, 0);
    }

    struct Frame {
        int transitions = 0;     // the most any field made in this frame (0 or 1)
        int worst_second = 0;    // the most any field made in the 60 frames ending here
        int peak_area = 0;       // the most blocks of one field that changed together one way
    };

    // Per cell of kCell x kCell blocks, what brightened beyond what darkened (and the other way):
    // inside one cell something moving darkens as much as it brightens.
    void net_cells() {
        for (int cy = 0; cy < kBH; cy += kCell)
            for (int cx = 0; cx < kBW; cx += kCell) {
                int u = 0, d = 0;
                for (int y = cy; y < std::min(kBH, cy + kCell); ++y)
                    for (int x = cx; x < std::min(kBW, cx + kCell); ++x) {
                        u += up_[size_t(y * kBW + x)];
                        d += down_[size_t(y * kBW + x)];
                    }
                // Keep the surplus: clear the weaker way's marks and as many of the stronger's.
                int clear_up = std::min(u, d), clear_down = clear_up;
                for (int y = cy; y < std::min(kBH, cy + kCell); ++y)
                    for (int x = cx; x < std::min(kBW, cx + kCell); ++x) {
                        uint8_t& a = up_[size_t(y * kBW + x)];
                        uint8_t& b = down_[size_t(y * kBW + x)];
                        if (a && clear_up > 0) a = 0, --clear_up;
                        if (b && clear_down > 0) b = 0, --clear_down;
                    }
            }
    }

    Frame feed(const Signal& s, long long frame) {
        s.recent(frame, up_, down_);
        if (!strict_) net_cells();
        integrate(up_, sum_up_);
        integrate(down_, sum_down_);
        Frame out;
        for (Field& f : fields_) {
            const int up = area(sum_up_, f), down = area(sum_down_, f);
            out.peak_area = std::max({out.peak_area, up, down});
            int made = 0;
            if (up >= size_.quarter() && f.way != 1) {
                f.way = 1;
                made = 1;
            } else if (down >= size_.quarter() && f.way != -1) {
                f.way = -1;
                made = 1;
            }
            if (made) f.last_second.push_back(frame);
            while (!f.last_second.empty() && f.last_second.front() <= frame - kSecond) f.last_second.pop_front();
            out.transitions = std::max(out.transitions, made);
            out.worst_second = std::max(out.worst_second, int(f.last_second.size()));
            if (made) ++made_[&f - fields_.data()];
        }
        return out;
    }

    // Transitions per field since the last call, the most of any field; then counts start again.
    long long take_worst_total() {
        long long best = 0;
        for (auto& [k, n] : made_) best = std::max(best, n);
        made_.clear();
        return best;
    }

private:
    static void integrate(const std::vector<uint8_t>& m, std::vector<int>& sum) {
        for (int y = 0; y < kBH; ++y) {
            int row = 0;
            for (int x = 0; x < kBW; ++x) {
                row += m[size_t(y * kBW + x)];
                sum[size_t((y + 1) * (kBW + 1) + x + 1)] = sum[size_t(y * (kBW + 1) + x + 1)] + row;
            }
        }
    }
    int area(const std::vector<int>& sum, const Field& f) const {
        auto at = [&](int x, int y) { return sum[size_t(y * (kBW + 1) + x)]; };
        return at(f.x + size_.w, f.y + size_.h) - at(f.x, f.y + size_.h) - at(f.x + size_.w, f.y) + at(f.x, f.y);
    }

    std::vector<Field> fields_;
    std::vector<int> sum_up_, sum_down_;
    std::vector<uint8_t> up_, down_;
    std::map<ptrdiff_t, long long> made_;
    FieldSize size_;
    bool strict_;
};

// The picture as block values: relative luminance and red amount.
void measure(const bw::gfx::Image& img, std::vector<float>& lum, std::vector<float>& red) {
    for (int by = 0; by < kBH; ++by)
        for (int bx = 0; bx < kBW; ++bx) {
            double r = 0, g = 0, b = 0;
            for (int dy = 0; dy < kBlock; ++dy)
                for (int dx = 0; dx < kBlock; ++dx) {
                    const uint32_t p = img.px[size_t((by * kBlock + dy) * img.w + bx * kBlock + dx)];
                    r += bw::gfx::srgb_to_linear(int(p & 0xFF));
                    g += bw::gfx::srgb_to_linear(int((p >> 8) & 0xFF));
                    b += bw::gfx::srgb_to_linear(int((p >> 16) & 0xFF));
                }
            constexpr double n = kBlock * kBlock;
            r /= n, g /= n, b /= n;
            const size_t i = size_t(by * kBW + bx);
            lum[i] = float(0.2126 * r + 0.7152 * g + 0.0722 * b);
            red[i] = float(r + g + b > 0 && r >= 0.8 * (r + g + b) ? std::max(0.0, r - g - b) : 0.0);
        }
}

}  // namespace

struct Meter::Impl {
    Impl(Options o)
        : size{std::clamp(o.field_px, 2 * kBlock, kW) / kBlock, std::clamp(o.field_px, 2 * kBlock, kW) / kBlock * 3 / 4},
          general_fields(size, o.strict), red_fields(size, o.strict) {}
    FieldSize size;
    Signal general_signal{0.1, true}, red_signal{0.0625, false};
    Fields general_fields, red_fields;
    std::vector<float> lum = std::vector<float>(size_t(kBW * kBH)), redv = std::vector<float>(size_t(kBW * kBH));
    long long frame = 0;
    Reading general, red;
};

Meter::Meter(Options o) : p_(std::make_unique<Impl>(o)) {}
Meter::~Meter() = default;

void Meter::feed(const bw::gfx::Image& picture) {
    if (picture.w != kW || picture.h != kH) return;
    Impl& m = *p_;
    ++m.frame;
    measure(picture, m.lum, m.redv);
    m.general_signal.feed(m.lum, m.frame);
    m.red_signal.feed(m.redv, m.frame);
    auto read = [](const Fields::Frame& f) { return Reading{f.transitions > 0, f.worst_second, f.peak_area}; };
    m.general = read(m.general_fields.feed(m.general_signal, m.frame));
    m.red = read(m.red_fields.feed(m.red_signal, m.frame));
}

const Reading& Meter::general() const { return p_->general; }
const Reading& Meter::red() const { return p_->red; }

void Meter::take_totals(long long& general, long long& red) {
    general = p_->general_fields.take_worst_total();
    red = p_->red_fields.take_worst_total();
}

int Meter::field_blocks() const { return p_->size.w * p_->size.h; }
int Meter::field_w_px() const { return p_->size.w * kBlock; }
int Meter::field_h_px() const { return p_->size.h * kBlock; }

}  // namespace flash
