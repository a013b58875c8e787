// The layout parser over arbitrary text: a layout or a clear Exception, nothing else.
#include "Exceptions.h"
#include "Layout.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    try {
        const Layout layout =
            ParseLayout(std::string_view(reinterpret_cast<const char*>(data), size), "fuzz");
        (void)layout;
    } catch (const Exception&) {
    }
    return 0;
}
