/*
 * Serves the installed clipboard or, without one, an in-process text that reappears after
 * install(nullptr). The installed object must outlive its installation, since only its address is
 * kept.
 */
#include "framework/model/input/Clipboard.h"

namespace fw {

namespace {

class ProcessClipboard : public Clipboard {
public:
    std::optional<std::string> read() override { return m_text; }
    void setText(const std::string& text) override { m_text = text; }

private:
    std::string m_text;
};

Clipboard* s_installed = nullptr;

}  // namespace

Clipboard* Clipboard::shared() {
    static ProcessClipboard own;
    return s_installed ? s_installed : &own;
}

void Clipboard::install(Clipboard* clipboard) {
    s_installed = clipboard;
}

}  // namespace fw
