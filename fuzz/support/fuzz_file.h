// What every fuzz target shares: the headless host, a scratch folder of its own that is the
// current directory for the whole run (game paths are relative to it; in /dev/shm when
// TMPDIR is not set), and the input written there at the path the platform's resolver
// gives, so the reader opens it as the game does: through the path resolver, in any case.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace fuzz {

// Selects the headless host and enters the scratch folder; once per process, before
// anything else. Later calls do nothing.
void Init();

// Also opens the game's window and graph mode (640 x 480, 16 bits, windowed), for readers
// that load into surfaces. Once per process, after Init.
void StartGraph();

// One input's run, from the start of the target's function to its return. What the host
// recorded (debug text, boxes, messages) is dropped at both ends, so that a long run does
// not grow, and the tracked allocator's keep of freed blocks is checked and emptied at the
// end: an input leaves behind no allocation it made itself. libFuzzer looks for leaks after
// every input whose allocations and frees do not balance, which costs more than the input.
class Input {
public:
    Input();
    ~Input();
    Input(const Input&) = delete;
    Input& operator=(const Input&) = delete;
};

// Every target starts an input with it: `const auto input = fuzz::NextInput();`.
[[nodiscard]] Input NextInput();

// Writes the bytes to the game path (backslashes, any case), replacing the file.
void WriteFile(const char* gamePath, const uint8_t* data, size_t size);
inline void WriteFile(const char* gamePath, const std::string& bytes) {
    WriteFile(gamePath, reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
}
inline void WriteFile(const char* gamePath, const std::vector<uint8_t>& bytes) {
    WriteFile(gamePath, bytes.data(), bytes.size());
}
// Removes the file if it exists.
void RemoveFile(const char* gamePath);
// The file's bytes; empty when it is missing.
std::string ReadFile(const char* gamePath);

// Stops the target at once with a message on stderr: libFuzzer keeps the input as a crash.
[[noreturn]] void Fail(const char* what);

}  // namespace fuzz

// A check of the state a reader leaves behind.
#define FUZZ_CHECK(cond) ((cond) ? (void)0 : ::fuzz::Fail(#cond))
