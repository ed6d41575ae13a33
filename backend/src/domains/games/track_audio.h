// Synthesised audio extracts for the shipped blind-test tracks: a short tune drawn from the
// track's id (tempo, key, melody and bass line), so that every track sounds different and the
// same id always sounds the same. Mono WAV, 8-bit, 16 kHz: small enough to preload a whole game.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace quorvel::domains::games {

enum class Waveform : std::uint8_t { kSquare, kSaw, kTriangle };

struct TrackStyle {
  int tempo_min = 100;  // beats per minute
  int tempo_max = 120;
  bool minor = false;
  Waveform wave = Waveform::kSquare;
};

inline constexpr int kAudioSampleRate = 16000;

// A 64-bit FNV-1a hash (stable across platforms and releases).
std::uint64_t stable_hash(std::string_view text);

// The WAV file of the track `id` in `style`, `seconds` long.
std::string synthesise_track(std::string_view id, const TrackStyle& style, int seconds);

}  // namespace quorvel::domains::games
