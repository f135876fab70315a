#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <optional>

namespace horalux::platform {

// Value types as the registry numbers them.
enum class RegType : uint32_t {
    Sz = 1,
    ExpandSz = 2,
    Binary = 3,
    Dword = 4,
    MultiSz = 7,
};

// One typed value. Types other than the three the clock uses are kept as raw
// bytes so that they survive a load and save unchanged.
struct RegValue {
    uint32_t type = uint32_t(RegType::Binary);
    uint32_t dword = 0; // Dword
    QString text;       // Sz
    QByteArray bytes;   // Binary and every other type

    static RegValue fromDword(uint32_t v);
    static RegValue fromString(const QString &s);
    static RegValue fromBinary(const QByteArray &b);
    static RegValue fromRaw(uint32_t type, const QByteArray &b);
    bool is(RegType t) const { return type == uint32_t(t); }
    bool operator==(const RegValue &o) const;
};

// A tree of keys under one root (HKEY_CURRENT_USER, HKEY_LOCAL_MACHINE).
// Paths are backslash-separated and compared without regard to case, as the
// registry does; leading and trailing backslashes are ignored.
class RegistryRoot {
public:
    virtual ~RegistryRoot() = default;

    virtual bool keyExists(const QString &path) const = 0;
    virtual QStringList subkeyNames(const QString &path) const = 0;
    virtual QStringList valueNames(const QString &path) const = 0;
    virtual std::optional<RegValue> value(const QString &path, const QString &name) const = 0;

    // Changes; a read-only root refuses them with false.
    virtual bool createKey(const QString &path) = 0;
    virtual bool setValue(const QString &path, const QString &name, const RegValue &v) = 0;
    virtual bool deleteValue(const QString &path, const QString &name) = 0;
    // Makes pending changes durable; true when nothing was pending.
    virtual bool flush() = 0;

    // "\A\\B\" -> "A\B"
    static QString normalizePath(const QString &path);
};

// The registry accessor the clock uses: one open key at a time, values read
// only when present and of the expected type (another type counts as absent).
class RegistryKey {
public:
    explicit RegistryKey(RegistryRoot &root) : m_root(root) {}
    ~RegistryKey() { closeKey(); }
    RegistryKey(const RegistryKey &) = delete;
    RegistryKey &operator=(const RegistryKey &) = delete;

    // Opens the key; with canCreate a missing key (and its parents) is made.
    bool openKey(const QString &path, bool canCreate);
    bool openKeyReadOnly(const QString &path);
    // Closes the key; when it was written to, the root is flushed and its
    // result returned.
    bool closeKey();
    bool isOpen() const { return m_open; }
    QString currentPath() const { return m_path; }

    bool valueExists(const QString &name) const;
    std::optional<int32_t> readInteger(const QString &name) const;
    std::optional<bool> readBool(const QString &name) const;
    std::optional<QString> readString(const QString &name) const;
    std::optional<QByteArray> readBinary(const QString &name) const;
    QStringList getKeyNames() const;
    QStringList getValueNames() const;

    bool writeInteger(const QString &name, int32_t v);
    bool writeBool(const QString &name, bool v);
    bool writeString(const QString &name, const QString &v);
    bool writeBinary(const QString &name, const QByteArray &v);
    bool deleteValue(const QString &name);

private:
    bool write(const QString &name, const RegValue &v);

    RegistryRoot &m_root;
    QString m_path;
    bool m_open = false;
    bool m_readOnly = false;
    bool m_dirty = false;
};

} // namespace horalux::platform
