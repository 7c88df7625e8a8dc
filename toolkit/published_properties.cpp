/*
 * Name-based access to the published properties of a QObject, read from Qt's meta-object. A lookup
 * scans the property indices past QObject's own, from the most derived class down, and compares
 * names with SameName. PropertyKind maps each property's meta type onto a TTypeKind. Every typed
 * getter and setter checks that kind first and then converts through QVariant. Setters go through
 * Writable, which rejects missing and read-only properties, and through Write, which turns a
 * failed write into EPropertyConvertError. Enumeration and set values move between member names
 * and integers through the property's QMetaEnum.
 */
#include "toolkit/published_properties.h"

#include <QChar>
#include <QMetaEnum>

#include "toolkit/component.h"

namespace tk {
namespace {

bool IsFirstPublished(const QMetaObject* meta, int index) {
  // True only for indices past QObject's own properties, such as objectName, which are never
  // published.
  return index >= QObject::staticMetaObject.propertyCount() && index < meta->propertyCount();
}

QMetaProperty Writable(QObject* object, std::string_view name) {
  // Throws EPropertyError if the property does not exist, before the read-only check.
  QMetaProperty property = GetPropInfo(object, name);
  if (!property.isWritable())
    throw EPropertyError("Property " + std::string(name) + " is read-only");
  return property;
}

void Write(QObject* object, const QMetaProperty& property, const QVariant& value) {
  // QMetaProperty::write returns false when the value cannot be converted to the property's type.
  if (!property.write(object, value)) throw EPropertyConvertError("Invalid property value");
}

// An enumeration or set value of the property's own type, made from its integer form.
QVariant EnumVariant(const QMetaProperty& property, int value) {
  const QMetaType type = property.metaType();
  // An int-sized type gets a variant of the property's own enum type, built from the int's bytes.
  // Any other type gets a plain int variant, left to the write to convert.
  if (type.sizeOf() == sizeof(int)) return QVariant(type, &value);
  return QVariant(value);
}

int IntOf(const QVariant& value) {
  // For an int-sized enumeration variant the int is read straight from its storage. Every other
  // variant goes through toInt.
  if (value.metaType().sizeOf() == sizeof(int) &&
      (value.metaType().flags() & QMetaType::IsEnumeration))
    return *static_cast<const int*>(value.constData());
  return value.toInt();
}

}  // namespace

std::optional<QMetaProperty> FindPublishedProperty(const QObject* object, std::string_view name) {
  // A null object simply has no properties.
  if (!object) return std::nullopt;
  const QMetaObject* meta = object->metaObject();
  // Derived classes first, so that a redeclared property is the most derived one.
  for (int i = meta->propertyCount() - 1; i >= 0; --i) {
    if (!IsFirstPublished(meta, i)) continue;
    QMetaProperty property = meta->property(i);
    // The first match from the top wins, so a name declared again in a subclass finds that
    // subclass's property.
    if (SameName(property.name(), name)) return property;
  }
  return std::nullopt;
}

QMetaProperty GetPropInfo(const QObject* object, std::string_view name) {
  std::optional<QMetaProperty> property = FindPublishedProperty(object, name);
  if (!property) throw EPropertyError("Property " + std::string(name) + " does not exist");
  return *property;
}

bool IsPublishedProp(const QObject* object, std::string_view name) {
  return FindPublishedProperty(object, name).has_value();
}

std::vector<std::string> PublishedPropertyNames(const QObject* object) {
  std::vector<std::string> names;
  // Unlike FindPublishedProperty, this needs a non-null object.
  const QMetaObject* meta = object->metaObject();
  for (int i = QObject::staticMetaObject.propertyCount(); i < meta->propertyCount(); ++i)
    names.emplace_back(meta->property(i).name());
  return names;
}

TTypeKind PropertyKind(const QMetaProperty& property) {
  // Flags are tested first, because a flag property also counts as an enumeration type.
  if (property.isFlagType()) return tkSet;
  if (property.isEnumType()) return tkEnumeration;
  const QMetaType type = property.metaType();
  switch (type.id()) {
    case QMetaType::Bool:
      // Booleans are treated as an enumeration with ordinals 0 and 1 and the names False and True.
      return tkEnumeration;
    case QMetaType::Int: case QMetaType::UInt: case QMetaType::Short: case QMetaType::UShort:
    case QMetaType::SChar: case QMetaType::UChar: case QMetaType::Long: case QMetaType::ULong:
      // Long and ULong depend on the platform: where long is 8 bytes, they are reported as
      // tkInt64.
      return type.sizeOf() > 4 ? tkInt64 : tkInteger;
    case QMetaType::LongLong: case QMetaType::ULongLong:
      return tkInt64;
    case QMetaType::Double: case QMetaType::Float:
      return tkFloat;
    case QMetaType::QString: case QMetaType::QByteArray:
      return tkString;
    case QMetaType::Char: case QMetaType::QChar: case QMetaType::Char16:
      return tkChar;
    case QMetaType::QVariant:
      return tkVariant;
    default:
      break;
  }
  // Any pointer to a QObject type is an object property.
  if (type.flags() & QMetaType::PointerToQObject) return tkClass;
  // Qt names std::string by its full template type, so compare the types themselves.
  if (type == QMetaType::fromType<std::string>()) return tkString;
  const std::string typeName = property.typeName();
  // rfind at position 0 is a prefix test: any type name starting with std::function counts as a
  // method.
  if (typeName.rfind("std::function", 0) == 0) return tkMethod;
  return tkUnknown;
}

TTypeKind PropType(const QObject* object, std::string_view name) {
  return PropertyKind(GetPropInfo(object, name));
}

std::string TypeKindName(TTypeKind kind) {
  static const char* const kNames[] = {
      "tkUnknown", "tkInteger", "tkChar", "tkEnumeration", "tkFloat", "tkString", "tkSet",
      "tkClass", "tkMethod", "tkWChar", "tkLString", "tkWString", "tkVariant", "tkArray",
      "tkRecord", "tkInterface", "tkInt64", "tkDynArray", "tkUString"};
  // Indexed by the enumerator's value, so this list must stay in the same order as TTypeKind. Only
  // declared kinds may be passed.
  return kNames[kind];
}

int GetEnumValue(const QMetaProperty& property, std::string_view member) {
  if (property.metaType().id() == QMetaType::Bool) {
    // Matching ignores case, so "true" and "TRUE" both give 1.
    if (SameName(member, "False")) return 0;
    if (SameName(member, "True")) return 1;
    return -1;
  }
  const QMetaEnum enumerator = property.enumerator();
  for (int i = 0; i < enumerator.keyCount(); ++i)
    if (SameName(enumerator.key(i), member)) return enumerator.value(i);
  return -1;
}

std::string GetEnumName(const QMetaProperty& property, int value) {
  if (property.metaType().id() == QMetaType::Bool) return value ? "True" : "False";
  // valueToKey returns null for a value with no member name, such as a combination of flags, and
  // then the decimal number is returned, for example "6".
  const char* key = property.enumerator().valueToKey(value);
  return key ? key : std::to_string(value);
}

std::int64_t GetOrdProp(const QObject* object, std::string_view name) {
  const QMetaProperty property = GetPropInfo(object, name);
  const QVariant value = property.read(object);
  switch (PropertyKind(property)) {
    case tkEnumeration: case tkSet:
      // Example: a Boolean property holding true reads as 1. An enumeration reads as its member's
      // value.
      return property.metaType().id() == QMetaType::Bool ? (value.toBool() ? 1 : 0) : IntOf(value);
    case tkChar:
      // A QChar reads as its UTF-16 code, so 'A' gives 65. Other char types go through toInt.
      return value.metaType().id() == QMetaType::QChar ? value.toChar().unicode() : value.toInt();
    case tkInteger: case tkInt64:
      return value.toLongLong();
    default:
      // Float, string, class and other kinds have no ordinal.
      throw EPropertyError("Invalid property type: " + std::string(property.typeName()));
  }
}

void SetOrdProp(QObject* object, std::string_view name, std::int64_t value) {
  const QMetaProperty property = Writable(object, name);
  const int typeId = property.metaType().id();
  switch (PropertyKind(property)) {
    case tkEnumeration:
      if (typeId == QMetaType::Bool) {
        Write(object, property, QVariant(value != 0));
        return;
      }
      // Only values that name a member are accepted.
      if (!property.enumerator().valueToKey(static_cast<int>(value)))
        throw EPropertyConvertError("Invalid property value");
      Write(object, property, EnumVariant(property, static_cast<int>(value)));
      return;
    case tkSet: {
      int known = 0;
      const QMetaEnum enumerator = property.enumerator();
      // known collects every member bit. With members 1, 2 and 4, known is 7: then 5 is written
      // and 8 is rejected.
      for (int i = 0; i < enumerator.keyCount(); ++i) known |= enumerator.value(i);
      if (value & ~static_cast<std::int64_t>(known)) throw EPropertyConvertError("Invalid property value");
      Write(object, property, EnumVariant(property, static_cast<int>(value)));
      return;
    }
    case tkChar:
      // A QChar takes the low 16 bits of the value.
      Write(object, property, typeId == QMetaType::QChar
                                  ? QVariant(QChar(static_cast<char16_t>(value)))
                                  : QVariant(static_cast<int>(value)));
      return;
    case tkInteger: {
      QVariant variant(static_cast<qlonglong>(value));
      // The 64-bit value is converted to the property's own integer type, and a failed conversion
      // is reported as an invalid value.
      if (!variant.convert(property.metaType())) throw EPropertyConvertError("Invalid property value");
      Write(object, property, variant);
      return;
    }
    case tkInt64:
      // For an unsigned 64-bit property the value is cast to unsigned, so -1 becomes the largest
      // unsigned value.
      Write(object, property, typeId == QMetaType::ULongLong ? QVariant(static_cast<qulonglong>(value))
                                                             : QVariant(static_cast<qlonglong>(value)));
      return;
    default:
      throw EPropertyError("Invalid property type: " + std::string(property.typeName()));
  }
}

std::string GetEnumProp(const QObject* object, std::string_view name) {
  const QMetaProperty property = GetPropInfo(object, name);
  // Sets also pass GetOrdProp, so a set property yields a member name or the decimal value.
  return GetEnumName(property, static_cast<int>(GetOrdProp(object, name)));
}

void SetEnumProp(QObject* object, std::string_view name, std::string_view member) {
  const QMetaProperty property = Writable(object, name);
  // Booleans pass this check as well, because PropertyKind reports them as enumerations.
  if (PropertyKind(property) != tkEnumeration)
    throw EPropertyError("Invalid property type: " + std::string(property.typeName()));
  const int value = GetEnumValue(property, member);
  if (value < 0) throw EPropertyConvertError("Invalid property element: " + std::string(member));
  // The member's ordinal goes through SetOrdProp, so the same checks and conversions apply as for
  // an ordinal write.
  SetOrdProp(object, name, value);
}

std::string GetSetProp(const QObject* object, std::string_view name) {
  const QMetaProperty property = GetPropInfo(object, name);
  if (PropertyKind(property) != tkSet)
    throw EPropertyError("Invalid property type: " + std::string(property.typeName()));
  const auto value = GetOrdProp(object, name);
  const QMetaEnum enumerator = property.enumerator();
  std::string result;
  for (int i = 0; i < enumerator.keyCount(); ++i) {
    // A member is listed when any of its bits is set, in the enumerator's declaration order. A
    // member whose value is 0 never appears, and an empty set gives "".
    if (!(value & enumerator.value(i))) continue;
    if (!result.empty()) result += ',';
    result += enumerator.key(i);
  }
  return result;
}

double GetFloatProp(const QObject* object, std::string_view name) {
  const QMetaProperty property = GetPropInfo(object, name);
  if (PropertyKind(property) != tkFloat)
    throw EPropertyError("Invalid property type: " + std::string(property.typeName()));
  return property.read(object).toDouble();
}

void SetFloatProp(QObject* object, std::string_view name, double value) {
  const QMetaProperty property = Writable(object, name);
  if (PropertyKind(property) != tkFloat)
    throw EPropertyError("Invalid property type: " + std::string(property.typeName()));
  QVariant variant(value);
  // Converts to the property's float or double type. The result of the conversion is not checked
  // here, and Write reports a value it cannot store.
  variant.convert(property.metaType());
  Write(object, property, variant);
}

std::string GetStrProp(const QObject* object, std::string_view name) {
  const QMetaProperty property = GetPropInfo(object, name);
  if (PropertyKind(property) != tkString)
    throw EPropertyError("Invalid property type: " + std::string(property.typeName()));
  const QVariant value = property.read(object);
  // String properties can be stored as QByteArray, std::string or QString, and each storage is
  // read in its own way.
  if (value.metaType().id() == QMetaType::QByteArray) return value.toByteArray().toStdString();
  if (value.metaType() == QMetaType::fromType<std::string>())
    return *static_cast<const std::string*>(value.constData());
  return value.toString().toStdString();
}

void SetStrProp(QObject* object, std::string_view name, const std::string& value) {
  const QMetaProperty property = Writable(object, name);
  if (PropertyKind(property) != tkString)
    throw EPropertyError("Invalid property type: " + std::string(property.typeName()));
  const int typeId = property.metaType().id();
  if (typeId == QMetaType::QByteArray)
    Write(object, property, QVariant(QByteArray::fromStdString(value)));
  else if (property.metaType() == QMetaType::fromType<std::string>())
    Write(object, property, QVariant::fromValue(value));
  else
    Write(object, property, QVariant(QString::fromStdString(value)));
}

QObject* GetObjectProp(const QObject* object, std::string_view name) {
  const QMetaProperty property = GetPropInfo(object, name);
  if (PropertyKind(property) != tkClass)
    throw EPropertyError("Invalid property type: " + std::string(property.typeName()));
  const QVariant value = property.read(object);
  // The variant holds the property's own pointer type, so the pointer is read from its storage
  // rather than through a QObject* conversion.
  return *static_cast<QObject* const*>(value.constData());
}

void SetObjectProp(QObject* object, std::string_view name, QObject* value) {
  const QMetaProperty property = Writable(object, name);
  if (PropertyKind(property) != tkClass)
    throw EPropertyError("Invalid property type: " + std::string(property.typeName()));
  // Null is allowed. A non-null object must inherit the class the property points to.
  if (value && !value->metaObject()->inherits(property.metaType().metaObject()))
    throw EPropertyConvertError("Invalid property value");
  // The variant is built with the property's exact pointer type from the address of the pointer.
  Write(object, property, QVariant(property.metaType(), &value));
}

}  // namespace tk
