// Works out, at build time, what a streamed score needs from a pass over the whole piece
// (its peak scale and a loop's wrapped tail), so the game starts without rendering music.
//   bw_music_prep SCORE.mus OUT.prep
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "audio/synth.h"

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s SCORE.mus OUT.prep\n", argv[0]);
        return 2;
    }
    std::ifstream in(argv[1], std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    if (!in) {
        std::fprintf(stderr, "%s: cannot read %s\n", argv[0], argv[1]);
        return 1;
    }
    const std::filesystem::path out = argv[2];
    std::error_code ec;
    std::filesystem::create_directories(out.parent_path(), ec);
    std::vector<std::string> warnings;
    const bool ok = bw::audio::write_score_prep(ss.str(), std::filesystem::path(argv[1]).filename().string(), out, warnings);
    for (const auto& w : warnings) std::fprintf(stderr, "%s\n", w.c_str());
    if (!ok) std::fprintf(stderr, "%s: cannot write %s\n", argv[0], argv[2]);
    return ok ? 0 : 1;
}
