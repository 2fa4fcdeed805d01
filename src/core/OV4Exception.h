// OV4Exception and the exception classes of the value layer.
//
// Every failure of the system is thrown as an OV4Exception (or a subclass) by value and caught by
// reference. The texts are fixed; callers and tests compare them word for word.
#pragma once

#include <exception>
#include <string>

namespace OV4 {

class OV4Exception : public std::exception {
public:
    OV4Exception() = default;
    explicit OV4Exception(std::string const& message) : _message(message) {}
    ~OV4Exception() override = default;

    const char* what() const noexcept override { return _message.c_str(); }

    /// Appends a line of context; nested handlers add one line per level and rethrow.
    void addInfo(std::string const& info);

private:
    std::string _message;
};

class KivStreamReadException : public OV4Exception {
public:
    KivStreamReadException();
    explicit KivStreamReadException(int offset);
};

class KivStreamWriteException : public OV4Exception {
public:
    KivStreamWriteException();
};

class KivStreamVersionException : public OV4Exception {
public:
    KivStreamVersionException();
};

class KivValueTypeException : public OV4Exception {
public:
    KivValueTypeException();
};

class UnknownTypeException : public OV4Exception {
public:
    UnknownTypeException();
};

/// A type factory was asked for a typed object of the object model before the model started.
class ModelNotStartedException : public OV4Exception {
public:
    ModelNotStartedException();
};

class SocketException : public OV4Exception {
public:
    SocketException();
};

}  // namespace OV4
