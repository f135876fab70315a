/*
 * Builds typed RegValues and implements RegistryKey, which holds one open path on a RegistryRoot
 * and forwards every read and write to that root. Both open methods close any previous key first
 * and store the normalized path. closeKey flushes the root only when this key created a key, wrote
 * a value or deleted one. Reads give nothing when no key is open or the stored type differs from
 * the one asked for.
 */
#include "platform/Registry.h"

namespace horalux::platform {

RegValue RegValue::fromDword(uint32_t v)
{
    RegValue r;
    r.type = uint32_t(RegType::Dword);
    r.dword = v;
    return r;
}

RegValue RegValue::fromString(const QString &s)
{
    RegValue r;
    r.type = uint32_t(RegType::Sz);
    // A registry string ends at its first NUL.
    const qsizetype nul = s.indexOf(QChar(0));
    // The text is cut at the first NUL, so "ab" NUL "c" is stored as "ab".
    r.text = nul < 0 ? s : s.left(nul);
    return r;
}

RegValue RegValue::fromBinary(const QByteArray &b)
{
    return fromRaw(uint32_t(RegType::Binary), b);
}

RegValue RegValue::fromRaw(uint32_t type, const QByteArray &b)
{
    RegValue r;
    r.type = type;
    r.bytes = b;
    return r;
}

bool RegValue::operator==(const RegValue &o) const
{
    // The type is compared first, so Dword 0 never equals an empty Binary; after that only the
    // field the type uses is compared, so stale data in the other fields is ignored.
    if (type != o.type)
        return false;
    if (is(RegType::Dword))
        return dword == o.dword;
    if (is(RegType::Sz))
        return text == o.text;
    return bytes == o.bytes;
}

QString RegistryRoot::normalizePath(const QString &path)
{
    // SkipEmptyParts drops the pieces between doubled, leading or trailing backslashes, and a path
    // made only of backslashes becomes the empty string.
    const QStringList parts = path.split(QLatin1Char('\\'), Qt::SkipEmptyParts);
    return parts.join(QLatin1Char('\\'));
}

bool RegistryKey::openKey(const QString &path, bool canCreate)
{
    // Closing first flushes a key that was written earlier, but the result of that flush is not
    // passed on to the caller.
    closeKey();
    const QString p = RegistryRoot::normalizePath(path);
    bool created = false;
    if (!m_root.keyExists(p)) {
        if (!canCreate || !m_root.createKey(p))
            return false;
        created = true;
    }
    m_path = p;
    m_open = true;
    m_readOnly = false;
    m_dirty = created; // a new key is kept even when nothing is written to it
    return true;
}

bool RegistryKey::openKeyReadOnly(const QString &path)
{
    closeKey();
    const QString p = RegistryRoot::normalizePath(path);
    if (!m_root.keyExists(p))
        return false;
    m_path = p;
    m_open = true;
    m_readOnly = true;
    return true;
}

bool RegistryKey::closeKey()
{
    if (!m_open)
        return true;
    m_open = false;
    const bool dirty = m_dirty;
    m_dirty = false;
    // A key opened read-only is never marked dirty, so closing it never flushes.
    return dirty ? m_root.flush() : true;
}

bool RegistryKey::valueExists(const QString &name) const
{
    return m_open && m_root.value(m_path, name).has_value();
}

std::optional<int32_t> RegistryKey::readInteger(const QString &name) const
{
    if (!m_open)
        return std::nullopt;
    const auto v = m_root.value(m_path, name);
    if (!v || !v->is(RegType::Dword))
        return std::nullopt;
    // The stored value is unsigned, so 0xFFFFFFFF reads back as -1.
    return int32_t(v->dword);
}

std::optional<bool> RegistryKey::readBool(const QString &name) const
{
    const auto v = readInteger(name);
    if (!v)
        return std::nullopt;
    // Any nonzero dword counts as true, so a stored 2 reads as true.
    return *v != 0;
}

std::optional<QString> RegistryKey::readString(const QString &name) const
{
    if (!m_open)
        return std::nullopt;
    const auto v = m_root.value(m_path, name);
    if (!v || !v->is(RegType::Sz))
        return std::nullopt;
    return v->text;
}

std::optional<QByteArray> RegistryKey::readBinary(const QString &name) const
{
    if (!m_open)
        return std::nullopt;
    const auto v = m_root.value(m_path, name);
    if (!v || !v->is(RegType::Binary))
        return std::nullopt;
    return v->bytes;
}

QStringList RegistryKey::getKeyNames() const
{
    return m_open ? m_root.subkeyNames(m_path) : QStringList();
}

QStringList RegistryKey::getValueNames() const
{
    return m_open ? m_root.valueNames(m_path) : QStringList();
}

bool RegistryKey::write(const QString &name, const RegValue &v)
{
    // m_dirty is set only after the root has accepted the change, so a refused write does not
    // cause a flush on close.
    if (!m_open || m_readOnly || !m_root.setValue(m_path, name, v))
        return false;
    m_dirty = true;
    return true;
}

// A negative int is stored in two's complement, so -1 becomes 0xFFFFFFFF and readInteger returns
// it as -1.
bool RegistryKey::writeInteger(const QString &name, int32_t v) { return write(name, RegValue::fromDword(uint32_t(v))); }
bool RegistryKey::writeBool(const QString &name, bool v) { return write(name, RegValue::fromDword(v ? 1 : 0)); }
bool RegistryKey::writeString(const QString &name, const QString &v) { return write(name, RegValue::fromString(v)); }
bool RegistryKey::writeBinary(const QString &name, const QByteArray &v) { return write(name, RegValue::fromBinary(v)); }

bool RegistryKey::deleteValue(const QString &name)
{
    if (!m_open || m_readOnly || !m_root.deleteValue(m_path, name))
        return false;
    m_dirty = true;
    return true;
}

} // namespace horalux::platform
