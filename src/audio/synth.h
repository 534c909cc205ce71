#pragma once
// The synthesizer: every sound and piece of music the game plays is rendered here from text
// kept in assets/audio/. Sound effects are recipes (*.sfx), music is scores
// (*.mus); both use the one format below, a score simply being a recipe with tempo, longer note
// lines and `loop = 1`.
//
// ---- File format ----
//   # comment             '#' at the start of a line or after a space starts a comment
//   key = value           settings; numbers are decimal, lists are separated by spaces
//   [layer NAME]          starts a layer (also spelled [track NAME]); NAME is optional
//
// Whole-sound keys (they may stand anywhere; by habit at the top):
//   tempo = 120           quarter notes per minute for note lines (default 120)
//   gain = 1              output gain of the whole sound
//   echo = MS FEEDBACK MIX   delay line on the mix, e.g. echo = 180 0.35 0.3
//   loop = 0|1            1: the sound is a loop; its length is whole beats and tails (release,
//                         echo) wrap round to the start so the loop joins seamlessly
//   beats = N             length in beats (default: the longest layer); a sound that does not
//                         loop lasts at least this long (silence pads it, tails still ring on)
//   seed = N              noise seed (default 1); same text always renders the same samples
//   level = DB            loudness away from the sound's target (below), e.g. -4 for a quiet blip
// An instrument key placed before any section opens an unnamed first layer.
//
// Layer keys (the instrument, then what it plays):
//   wave = sine|square|triangle|saw|noise          (default square)
//   duty = 0.5            square pulse width 0.05..0.95
//   volume = 0.5          layer level
//   attack/decay/release = MS, sustain = 0..1      ADSR envelope (defaults 4 60 0.7 80);
//                         sustain = 0 makes a struck note that rings through its decay however long it is
//   slide = SEMITONES     pitch glide over each note (negative falls), in slide_ms (default: the
//                         note's held length), curved fast-then-slow when slide_curve = 1
//   vibrato = DEPTH RATE  depth in semitones, rate in Hz; vibrato_delay = MS before it starts
//   arp = 0 4 7           semitone steps cycled every arp_ms (default 50) within each note
//   detune = CENTS        adds a second oscillator this far up, for a thicker tone
//   lowpass = HZ, highpass = HZ    gentle one-pole filters on the layer (0 = off)
//   pan = -1..1           left .. right (any pan makes the sound stereo)
//   gate = 0.9            share of a note-line step that is held before release
//   octave = 4            octave for note names that give none; transpose = SEMITONES
//   delay = MS            layer starts this late
//   note = C5 | freq = HZ, length = MS    a single note held this long (recipes)
//   notes = TOKENS        a note line (may repeat; lines append), tokens:
//       c4 d#5 eb3 a      note name, optional accidental (# or b), optional octave (else the last)
//       /N  or /N.  or *B length suffix: 1/N of a whole note (/4 = one beat), dotted = x1.5,
//                         *B = B beats; omitted = the previous length (first: /4)
//       c4+e4+g4/2        a chord
//       r/8               a rest
//       kick snare hat ohat tom    built-in drums (kick = falling sine, the rest noise bursts)
//       v0.7              velocity for the following notes (0..2)
//       ( ... )x4         repeat a group; '|' bar lines are ignored
//   For wave = noise the note's frequency is the rate at which a new random value is drawn
//   (no frequency: white noise).
//
// The finished mix is scaled down to just below full scale if it would clip.
// A line that cannot be understood yields one warning "FILE:LINE: what is wrong" and is
// skipped (a bad note token skips just that token); everything else still renders.
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "audio/mixer.h"

namespace bw::audio {

// The loudness the bank sets every sound to, on its bus (the mixer's bus gains come on top):
// music by its integrated loudness, an effect by its loudest 400 ms, each moved by its `level`.
// With both buses at -6 dB the music is heard at -18 LUFS and an effect at most at -20.
constexpr double kMusicLoudness = -12.0, kEffectLoudness = -14.0;

// The level (Sound::level) that sets a sound at its target; a silent sound keeps level 1.
void set_level(Sound& s);
double loudness_of(const Sound& s);  // LUFS as set_level measures it, before the level

// Renders one recipe or score. `source` names the file in warnings. Never throws; an empty or
// useless text yields a short silent sound.
Sound synthesize(std::string_view text, const std::string& name, const std::string& source,
                 std::vector<std::string>& warnings);

// A score made as it plays: notes are synthesised block by block when a voice reads them, so
// a piece costs memory for its playing notes only, and reads are the same samples synthesize()
// gives. Only the peak scale and a loop's wrapped tail need the whole piece; they come from
// `prep_file` when it was written from this very text (write_score_prep, run by the build), or
// else from one pass over the piece here.
std::shared_ptr<const StreamSource> stream_score(std::string_view text, const std::string& source,
                                                 std::vector<std::string>& warnings,
                                                 const std::filesystem::path& prep_file = {});
bool write_score_prep(std::string_view text, const std::string& source, const std::filesystem::path& prep_file,
                      std::vector<std::string>& warnings);

// Registers every *.sfx and *.mus (streamed, with NAME.prep beside it when there is one) in
// `dir`, in name order, each as a Sound named after its file without the extension. Recipes are
// read and checked now and rendered by workers at idle priority, those named in `first` first;
// one not yet rendered when it is first needed is rendered then (Mixer::finish_sounds takes in
// all of them). Without threads all render now. Returns the warnings (also for an unreadable
// folder or file).
std::vector<std::string> load_bank(const std::filesystem::path& dir, Mixer& mixer,
                                   const std::vector<std::string>& first = {});

// Writes a sound as a 16-bit PCM WAV (to a temp name, then renamed). False on failure.
bool write_wav(const std::filesystem::path& path, const Sound& sound);

} // namespace bw::audio
