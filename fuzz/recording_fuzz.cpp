// Recordings of play: any text is read whole or refused with the line and leaves the
// recording as it was; what is read writes out as text that reads back the same.
#include <string>

#include "fuzz_file.h"
#include "platform/recording.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    plat::rec::Recording r;
    r.seed = 12345;
    std::string error;
    if (!plat::rec::Parse(text, &r, &error)) {
        FUZZ_CHECK(error.rfind("line ", 0) == 0);
        FUZZ_CHECK(r.seed == 12345 && r.events.empty());
        return 0;
    }
    plat::rec::Recording back;
    FUZZ_CHECK(plat::rec::Parse(plat::rec::Format(r), &back, &error));
    FUZZ_CHECK(back.seed == r.seed && back.calendarMs == r.calendarMs && back.events.size() == r.events.size());
    for (size_t i = 0; i < r.events.size(); ++i)
        FUZZ_CHECK(back.events[i].frame == r.events[i].frame && back.events[i].kind == r.events[i].kind &&
                   back.events[i].value == r.events[i].value && back.events[i].name == r.events[i].name);
    return 0;
}
