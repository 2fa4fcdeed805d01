// DAParameterBase: the untyped part of a device-abstraction parameter, a width x height matrix of
// elements of one value type (DAParameter<T> for the sixteen value types).
//
// Holds the identity, shape, flags, one dirty bit per element (a pending transfer to or, for a
// sensor, from the hardware) and the listeners told after every element write. Element (x, y) is
// number width * y + x, computed without wrapping; it exists when that number is below the count.
// Owned by its device abstraction; listeners are not owned. One thread at a time.
#pragma once

#include <vector>

#include "core/values/KivString.h"
#include "core/values/KivValue.h"

namespace OV4 {

class DAParameterIndex;     // an element (x, y)
class DAParameterListener;  // told of element writes
class KivStream;            // stream of the stream forms

class DAParameterBase {
public:
    // --- Flags ---
    static constexpr unsigned int FLAG_SENSOR = 0x01;
    static constexpr unsigned int FLAG_OPTION = 0x02;
    static constexpr unsigned int FLAG_EVENT = 0x04;
    static constexpr unsigned int FLAG_SILENT = 0x08;
    static constexpr unsigned int FLAG_IN_PORT = 0x10;
    static constexpr unsigned int FLAG_OUT_PORT = 0x20;

    /// A width or height of 0 is taken as 1; every dirty bit clear.
    DAParameterBase(unsigned int id, KivString const& name, unsigned int flags, unsigned int portType,
                    unsigned int width, unsigned int height, KivString const& widthOption,
                    KivString const& heightOption);
    /// Id 0, no name, 1 x 1, flags and port type 0: waiting for a body to be read.
    DAParameterBase();
    virtual ~DAParameterBase();
    DAParameterBase(DAParameterBase const&) = delete;
    DAParameterBase& operator=(DAParameterBase const&) = delete;

    // --- Typed interface (DAParameter<T>); element access throws BadDAParameterIndexException ---
    /// Reshapes; a width x height beyond 32 bits throws BadDAParameterIndexException and changes
    /// nothing.
    virtual void setSize(unsigned int width, unsigned int height) = 0;
    virtual bool setValueFromDouble(double x, DAParameterIndex const& index) = 0;
    virtual double getValueAsDouble(DAParameterIndex const& index) = 0;
    virtual bool setValueFromString(KivString const& text, DAParameterIndex const& index) = 0;
    virtual KivString getValueAsString(DAParameterIndex const& index) = 0;
    virtual KivValue getValueAsKivValue(DAParameterIndex const& index) = 0;
    /// Another type code throws BadDAParameterTypeException and changes nothing.
    virtual bool setValueFromKivValue(KivValue const& value, DAParameterIndex const& index) = 0;
    virtual KivDataType getKivDataType() = 0;
    virtual void serialize(KivStream& out) const = 0;
    /// A stream whose shape, dirty bits and values disagree is refused with KivStreamReadException
    /// and the parameter is left as it was.
    virtual void deserialize(KivStream& in) = 0;
    virtual void serializeValue(KivStream& out, DAParameterIndex const& index) const = 0;
    virtual void deserializeValue(KivStream& in, DAParameterIndex const& index) = 0;

    // --- Identity, shape and flags ---
    unsigned int getId() const { return _id; }
    KivString getName() const { return _name; }
    unsigned int getCount() const { return _count; }
    unsigned int getWidth() const { return _width; }
    unsigned int getHeight() const { return _height; }
    unsigned int getFlags() const { return _flags; }
    unsigned int getPortType() const { return _portType; }
    KivString getWidthOption() const { return _widthOption; }
    KivString getHeightOption() const { return _heightOption; }
    bool isSensor() const { return (_flags & FLAG_SENSOR) != 0; }
    bool isOption() const { return (_flags & FLAG_OPTION) != 0; }
    bool isEvent() const { return (_flags & FLAG_EVENT) != 0; }
    bool isSilent() const { return (_flags & FLAG_SILENT) != 0; }
    bool isInPort() const { return (_flags & FLAG_IN_PORT) != 0; }
    bool isOutPort() const { return (_flags & FLAG_OUT_PORT) != 0; }

    // --- Elements and dirty bits: an index out of range is ignored here ---
    /// The element number width * y + x, without wrapping; not checked against the count.
    unsigned long long getIndex(DAParameterIndex const& index) const;
    void dirty(DAParameterIndex const& index);
    void clean(DAParameterIndex const& index);
    /// The element's dirty bit; with `clean` the bit is cleared after it was read.
    bool isDirty(DAParameterIndex const& index, bool clean);

    // --- Listeners ---
    /// Held once, at the end of the order; a listener added while they are being told waits for the
    /// next write.
    void addListener(DAParameterListener* listener);
    /// Absent: nothing. Removed while they are being told: not told again.
    void removeListener(DAParameterListener* listener);
    /// Tells every listener, in order, of a write of `index`.
    void callListeners(DAParameterIndex const& index, bool changed);

protected:
    /// The fields of the base's stream form, read and checked before any is replaced.
    struct Fields {
        KivString name;
        unsigned int id = 0;
        unsigned int count = 1;
        unsigned int width = 1;
        unsigned int height = 1;
        std::vector<bool> dirtyBits;
        unsigned int flags = 0;
        KivString widthOption;
        KivString heightOption;
        unsigned int portType = 0;
    };

    void serializeBase(KivStream& out) const;
    /// Reads the base part; a shape that disagrees with itself or its dirty bits throws
    /// KivStreamReadException.
    static Fields readBase(KivStream& in);
    void replaceBase(Fields&& fields);
    /// The element number when it exists.
    bool elementOf(DAParameterIndex const& index, unsigned int& element) const;
    /// The element count of a shape with 0 taken as 1; beyond 32 bits throws
    /// BadDAParameterIndexException (id, (width, height)).
    unsigned int checkedCount(unsigned int& width, unsigned int& height) const;
    /// Marks an element known to exist.
    void markDirty(unsigned int element) { _dirtyBits[element] = true; }
    /// Stores the shape; new dirty bits are clear.
    void reshape(unsigned int width, unsigned int height, unsigned int count);

private:
    KivString _name;
    unsigned int _id;
    unsigned int _count;
    unsigned int _width;
    unsigned int _height;
    std::vector<bool> _dirtyBits;
    unsigned int _flags;
    KivString _widthOption;
    KivString _heightOption;
    unsigned int _portType;
    // Removed listeners leave a null behind while they are being told; the last walk compacts.
    std::vector<DAParameterListener*> _listeners;
    int _listenerWalks = 0;
    bool _listenersRemoved = false;
};

}  // namespace OV4
