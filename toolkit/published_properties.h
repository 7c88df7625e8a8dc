// The published properties of a component, as scripts reach them by name: Qt's meta-object
// system is the table (Q_PROPERTY, Q_ENUM, Q_FLAG), read here the way the class library's
// run-time type information is read. Names compare without regard to ASCII case; QObject's
// own properties are not published.
#pragma once

#include <QMetaProperty>
#include <QObject>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/exception.h"

namespace tk {

enum TTypeKind {
  tkUnknown, tkInteger, tkChar, tkEnumeration, tkFloat, tkString, tkSet, tkClass, tkMethod,
  tkWChar, tkLString, tkWString, tkVariant, tkArray, tkRecord, tkInterface, tkInt64, tkDynArray,
  tkUString,
};

// "Property %s does not exist", "Property %s is read-only".
class EPropertyError : public platform::Exception {
 public:
  using Exception::Exception;
};

// "Invalid property element: %s" (an enumeration or set member name that does not exist),
// and values a property's type cannot take.
class EPropertyConvertError : public platform::ConvertError {
 public:
  using ConvertError::ConvertError;
};

// The published property `name` of `object`, or nothing.
std::optional<QMetaProperty> FindPublishedProperty(const QObject* object, std::string_view name);
// As FindPublishedProperty; raises EPropertyError "Property %s does not exist".
QMetaProperty GetPropInfo(const QObject* object, std::string_view name);
bool IsPublishedProp(const QObject* object, std::string_view name);
// The published property names, in declaration order (base classes first).
std::vector<std::string> PublishedPropertyNames(const QObject* object);

TTypeKind PropertyKind(const QMetaProperty& property);
TTypeKind PropType(const QObject* object, std::string_view name);
// "tkInteger", "tkSet", ...
std::string TypeKindName(TTypeKind kind);

// Ordinal values: integers, the integer form of a set (one bit per member), the ordinal of an
// enumeration, 0 or 1 for a Boolean.
std::int64_t GetOrdProp(const QObject* object, std::string_view name);
void SetOrdProp(QObject* object, std::string_view name, std::int64_t value);
// Enumerations by member name (a Boolean by "False" or "True"); an unknown name raises
// EPropertyConvertError.
std::string GetEnumProp(const QObject* object, std::string_view name);
void SetEnumProp(QObject* object, std::string_view name, std::string_view member);
// The member names of a set, comma separated ("akLeft,akTop").
std::string GetSetProp(const QObject* object, std::string_view name);
double GetFloatProp(const QObject* object, std::string_view name);
void SetFloatProp(QObject* object, std::string_view name, double value);
std::string GetStrProp(const QObject* object, std::string_view name);
void SetStrProp(QObject* object, std::string_view name, const std::string& value);
QObject* GetObjectProp(const QObject* object, std::string_view name);
void SetObjectProp(QObject* object, std::string_view name, QObject* value);

// The ordinal of an enumeration member of a property's type, or -1 (names compare without
// regard to ASCII case; a Boolean knows False and True).
int GetEnumValue(const QMetaProperty& property, std::string_view member);
std::string GetEnumName(const QMetaProperty& property, int value);

}  // namespace tk
