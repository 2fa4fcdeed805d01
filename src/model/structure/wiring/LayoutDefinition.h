// LayoutDefinition: declares an internal signal layout of the processing object (member type 10);
// its children are the layout's elements (member types 11 to 15), which the structure collects
// between the layout's begin and end.
#pragma once

#include "model/structure/StructureMember.h"
#include "model/structure/wiring/LayoutType.h"

namespace OV4 {

class LayoutDefinition : public StructureMember {
public:
    static const KivString singlePathString;  ///< "Single Path"
    static const KivString autoString;        ///< "Auto"
    static const KivString unknownString;     ///< "Unknown"

    /// The layout type is set by deserialize.
    LayoutDefinition() = default;
    explicit LayoutDefinition(LayoutType type) : _layoutType(type) {}

    LayoutType getLayoutType() const { return _layoutType; }
    /// The name of the type; "Unknown" for a value past the known types.
    static KivString getTypeName(LayoutType type);

    // --- Member kind ---
    /// Condition false: nothing. Else begin, the elements, end; a failing element ends nothing.
    void expand(KivObjectStructure* structure, ExpandInfo const& expandInfo, MemberInfo& info,
                bool reevaluate) override;
    unsigned int getMemberType() const override { return 10; }
    /// The common part, ULong layout type.
    void serialize(KivStream& out) const override;
    void deserialize(KivStream& in) override;

private:
    LayoutType _layoutType = LAYOUT_SINGLE_PATH;
};

}  // namespace OV4
