/*
 * Turns a track id and a style into a short 8-bit mono WAV held in a string. The id is hashed into
 * a seed, and the seeded generator then picks tempo, root, motif, variation and chords, so the
 * same id, style and length give the same tune. Melody, bass and ticks are added into one buffer
 * of doubles, which is scaled to bytes at the end. The order of the draws is part of the result:
 * adding or moving one changes everything drawn after it.
 */
#include "domains/games/track_audio.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>
#include <vector>

namespace quorvel::domains::games {

namespace {

// splitmix64: a small generator whose sequence does not depend on the standard library.
class Draw {
 public:
  explicit Draw(std::uint64_t seed) : state_(seed) {}
  std::uint64_t next() {
    std::uint64_t z = (state_ += 0x9E3779B97F4A7C15ULL);
    z = (z ^ (z >> 30U)) * 0xBF58476D1CE4E5B9ULL;
    z = (z ^ (z >> 27U)) * 0x94D049BB133111EBULL;
    return z ^ (z >> 31U);
  }
  // The bound must be above 0, as it is the divisor; results run from 0 to bound - 1.
  int below(int bound) { return static_cast<int>(next() % static_cast<std::uint64_t>(bound)); }

 private:
  std::uint64_t state_;
};

double oscillator(Waveform wave, double phase) {
  // Keeps only the fraction of the phase, from 0 up to but not including 1, so callers can let the
  // phase grow.
  const double cycle = phase - std::floor(phase);
  switch (wave) {
    case Waveform::kSquare:
      return cycle < 0.5 ? 1.0 : -1.0;
    case Waveform::kSaw:
      return (2.0 * cycle) - 1.0;
    case Waveform::kTriangle:
      // Rises from -1 at 0 to 1 at half a cycle, then falls back: 0.25 and 0.75 both give 0.
      return cycle < 0.5 ? (4.0 * cycle) - 1.0 : 3.0 - (4.0 * cycle);
  }
  return 0.0;
}

// Twelve semitones double the pitch: note 69 is 440 Hz, 81 is 880 and 57 is 220.
double frequency(int midi_note) { return 440.0 * std::pow(2.0, (midi_note - 69) / 12.0); }

void put_u32(std::string& out, std::uint32_t value) {
  // Lowest byte first, as WAV requires, whatever the byte order of the machine.
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<char>((value >> (8 * i)) & 0xFFU));
}
void put_u16(std::string& out, std::uint16_t value) {
  out.push_back(static_cast<char>(value & 0xFFU));
  out.push_back(static_cast<char>((value >> 8U) & 0xFFU));
}

struct Note {
  int pitch = 0;  // MIDI note; 0 is a rest
  int beats = 1;  // in eighths
};

}  // namespace

std::uint64_t stable_hash(std::string_view text) {
  std::uint64_t hash = 0xCBF29CE484222325ULL;
  for (const char c : text) {
    // FNV-1a: xor, then multiply. The unsigned cast keeps bytes above 127 from being
    // sign-extended, which would make the hash depend on the platform's char.
    hash ^= static_cast<unsigned char>(c);
    hash *= 0x100000001B3ULL;
  }
  return hash;
}

std::string synthesise_track(std::string_view id, const TrackStyle& style, int seconds) {
  Draw draw(stable_hash(id));
  const int tempo =
      style.tempo_min + draw.below(std::max(1, style.tempo_max - style.tempo_min + 1));
  const int root = 57 + draw.below(8);  // A3 to E4
  static constexpr std::array<int, 7> kMajor = {0, 2, 4, 5, 7, 9, 11};
  static constexpr std::array<int, 7> kMinor = {0, 2, 3, 5, 7, 8, 10};
  const auto& scale = style.minor ? kMinor : kMajor;

  // A two-bar motif, answered by a variation, over a four-chord bass line.
  std::vector<Note> motif;
  int degree = draw.below(5);
  for (int eighths = 0; eighths < 16;) {
    // The last note is cut so that the motif fills exactly 16 eighths, two bars of eight.
    const int length = std::min(1 + draw.below(3), 16 - eighths);
    degree = std::clamp(degree + draw.below(5) - 2, 0, 9);
    const bool rest = draw.below(7) == 0;
    // Degrees 7 to 9 wrap into the next octave: degree 8 is 12 semitones plus scale[1], so root 57
    // gives 71.
    motif.push_back({rest ? 0 : root + 12 * (degree / 7) + scale[degree % 7], length});
    eighths += length;
  }
  std::vector<Note> melody = motif;
  for (auto note : motif) {
    // Lifts about a third of the notes by four semitones in major, three in minor. Rests and
    // lengths stay, so the answer is as long as the motif.
    if (note.pitch != 0 && draw.below(3) == 0) note.pitch += scale[2] - scale[0];
    melody.push_back(note);
  }
  // These are positions in the scale, not semitones; the second chord is drawn as 3 or 4.
  const std::array<int, 4> chords = {0, 3 + draw.below(2), 5, 4};

  const double eighth_seconds = 30.0 / tempo;
  const auto total = static_cast<std::size_t>(kAudioSampleRate) * static_cast<std::size_t>(seconds);
  std::vector<double> mix(total, 0.0);
  // Cut to whole samples once and shared by melody, bass and ticks, so the three cannot drift
  // apart.
  const auto samples_per_eighth = static_cast<std::size_t>(eighth_seconds * kAudioSampleRate);
  // Melody, repeated to the end.
  for (std::size_t at = 0; at < total;) {
    for (const auto& note : melody) {
      const std::size_t length = samples_per_eighth * static_cast<std::size_t>(note.beats);
      if (note.pitch != 0) {
        const double step = frequency(note.pitch) / kAudioSampleRate;
        for (std::size_t i = 0; i < length && at + i < total; ++i) {
          // Short ramps at both ends of a note avoid the clicks of a sudden start or stop.
          const double attack = std::min(1.0, static_cast<double>(i) / 200.0);
          const double release = std::min(1.0, static_cast<double>(length - i) / 400.0);
          mix[at + i] +=
              0.35 * attack * release * oscillator(style.wave, step * static_cast<double>(i));
        }
      }
      at += length;
      if (at >= total) break;
    }
  }
  // Bass: one chord root per bar, in eighths, two octaves down.
  const std::size_t bar = samples_per_eighth * 8;
  for (std::size_t at = 0, chord = 0; at < total; at += bar, ++chord) {
    const int degree = chords[chord % chords.size()];
    const double step =
        frequency(root - 24 + scale[static_cast<std::size_t>(degree)]) / kAudioSampleRate;
    for (std::size_t i = 0; i < bar && at + i < total; ++i) {
      const std::size_t in_eighth = i % samples_per_eighth;
      // The decay restarts at each eighth, which turns one held root into repeated plucks.
      const double pluck = std::exp(-static_cast<double>(in_eighth) / (0.15 * kAudioSampleRate));
      mix[at + i] += 0.25 * pluck * oscillator(Waveform::kTriangle, step * static_cast<double>(i));
    }
  }
  // A soft tick on every beat keeps the tempo audible.
  for (std::size_t at = 0; at < total; at += samples_per_eighth * 2) {
    for (std::size_t i = 0; i < 300 && at + i < total; ++i) {
      const double noise = (static_cast<double>(draw.below(2001)) / 1000.0) - 1.0;
      mix[at + i] += 0.12 * noise * (1.0 - static_cast<double>(i) / 300.0);
    }
  }

  std::string wav;
  wav.reserve(44 + total);
  wav += "RIFF";
  // The RIFF size leaves out its own first 8 bytes, hence 36 rather than the full 44-byte header.
  put_u32(wav, static_cast<std::uint32_t>(36 + total));
  wav += "WAVEfmt ";
  put_u32(wav, 16);
  put_u16(wav, 1);  // PCM
  put_u16(wav, 1);  // mono
  put_u32(wav, kAudioSampleRate);
  put_u32(wav, kAudioSampleRate);  // bytes per second at 8 bits
  put_u16(wav, 1);
  put_u16(wav, 8);
  wav += "data";
  put_u32(wav, static_cast<std::uint32_t>(total));
  const std::size_t fade = kAudioSampleRate / 2;
  for (std::size_t i = 0; i < total; ++i) {
    double value = std::clamp(mix[i], -1.0, 1.0);
    // Fades out linearly over the last half second.
    if (total - i < fade) value *= static_cast<double>(total - i) / static_cast<double>(fade);
    // 8-bit WAV samples are unsigned with silence near the middle: -1 becomes 1, 0 becomes 128 and
    // 1 becomes 255.
    wav.push_back(static_cast<char>(static_cast<std::uint8_t>(std::lround(127.5 + 127.0 * value))));
  }
  return wav;
}

}  // namespace quorvel::domains::games
