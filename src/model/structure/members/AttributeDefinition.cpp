/*
 * Completes the attribute definition for one value type at a time: it holds the typed range and
 * default, streams them after the untyped fields, and stamps them into the attributes it creates.
 * An attribute gets a pointer back to its definition and asks it for properties through the
 * interface methods, which forward to the member tree's own storage.
 */
#include "model/structure/members/AttributeDefinition.h"

#include "core/values/KivBlock.h"
#include "core/values/KivValueEntry.h"
#include "model/sv/Attribute.h"

namespace OV4 {

// The empty initializers set numeric types to zero; without them those fields would be
// indeterminate until deserialize runs.
template <class T>
AttributeDefinition<T>::AttributeDefinition() : _min(), _max(), _default() {}

template <class T>
AttributeDefinition<T>::AttributeDefinition(unsigned short id, KivString const& name, T min, T max,
                                            T defaultValue)
    : AttributeDefinitionBase(id, name),
      _min(std::move(min)),
      _max(std::move(max)),
      _default(std::move(defaultValue)) {}

// --- Typed part ---

template <class T>
std::unique_ptr<AttributeBase> AttributeDefinition<T>::createAttribute(unsigned short id,
                                                                       KivString const& name) const {
    // Id and name come from the caller because an expansion shifts the id and builds a full name,
    // so one definition can yield several attributes.
    return std::make_unique<Attribute<T>>(id, name, _min, _max, _default, this);
}

template <class T>
KivDataType AttributeDefinition<T>::getKivDataType() const {
    return KivTypeTraits<T>::code;
}

template <class T>
void AttributeDefinition<T>::serialize(KivStream& out) const {
    // The untyped fields come first, then min, max and default; deserialize relies on exactly this
    // order.
    serializeFields(out);
    writeEncoded(out, _min);
    writeEncoded(out, _max);
    writeEncoded(out, _default);
}

template <class T>
void AttributeDefinition<T>::deserialize(KivStream& in) {
    deserializeFields(in);
    _min = readEncoded<T>(in);
    _max = readEncoded<T>(in);
    _default = readEncoded<T>(in);
}

// --- IAttributeDefinition ---

template <class T>
unsigned int AttributeDefinition<T>::getUniqueId() const {
    // The qualified call matters here and in the two methods below: unqualified, the name would
    // find this override again and recurse without end.
    return DefinitionBase::getUniqueId();
}

template <class T>
KivValue AttributeDefinition<T>::getProperty(KivString const& name, KivValue const& defaultValue) const {
    return StructureMember::getProperty(name, defaultValue);
}

template <class T>
void AttributeDefinition<T>::getProperties(std::map<KivString, KivValue>& properties) const {
    StructureMember::getProperties(properties);
}

// The method bodies exist only in this source file, so other files can link only against the types
// instantiated here; a further value type needs its own line.
template class AttributeDefinition<signed char>;
template class AttributeDefinition<unsigned char>;
template class AttributeDefinition<short>;
template class AttributeDefinition<unsigned short>;
template class AttributeDefinition<int>;
template class AttributeDefinition<unsigned int>;
template class AttributeDefinition<float>;
template class AttributeDefinition<double>;
template class AttributeDefinition<KivBlock>;
template class AttributeDefinition<KivString>;
template class AttributeDefinition<long long>;
template class AttributeDefinition<unsigned long long>;
template class AttributeDefinition<KivBigBlock>;
template class AttributeDefinition<KivUnits>;
template class AttributeDefinition<KivPercent>;
template class AttributeDefinition<KivError>;

}  // namespace OV4
