// Quillmoor::String: the text type in which the filter designer returns display names.
//
// Only a placeholder here: nothing in the application shows the designer's names, so the type holds no
// text and building one always raises OV4::OV4Exception "Dummy Quillmoor code called".
#pragma once

namespace Quillmoor {

class String {
public:
    /// Ignores `text` and throws OV4::OV4Exception("Dummy Quillmoor code called").
    explicit String(char const* text);
};

}  // namespace Quillmoor
