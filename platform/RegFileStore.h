#pragma once

#include "platform/Registry.h"

#include <QString>
#include <functional>
#include <map>
#include <vector>

namespace horalux::platform {

// An in-memory registry tree with the .reg text form (REGEDIT4):
//   [HKEY_CURRENT_USER\Software\Vennic\Horalux]
//   "hour"=dword:0000000c
//   "soundpath"="/opt/Horalux/Sound/時計.wav"
//   "tzi1"=hex:ff,ff,ff,ff,...
// Texts that hold line breaks or other control characters are written as
// hex(1): with their UTF-8 bytes, so every line of the file stays one line.
class RegTree : public RegistryRoot {
public:
    RegTree() = default;

    // Strict parse: anything we would not write ourselves (a value outside a
    // key, a key of another root, a malformed line, deletion entries) fails.
    // Bytes that are not UTF-8 are read as CP932 (files exported on Windows).
    static std::optional<RegTree> parse(const QByteArray &bytes, const QString &rootName);
    QByteArray serialize(const QString &rootName) const;

    bool keyExists(const QString &path) const override;
    QStringList subkeyNames(const QString &path) const override;
    QStringList valueNames(const QString &path) const override;
    std::optional<RegValue> value(const QString &path, const QString &name) const override;
    bool createKey(const QString &path) override;
    bool setValue(const QString &path, const QString &name, const RegValue &v) override;
    bool deleteValue(const QString &path, const QString &name) override;
    bool flush() override { return true; }

    bool isEmpty() const { return m_keys.empty(); }

private:
    struct Key {
        QString path;
        std::vector<std::pair<QString, RegValue>> values; // in the order they were first written
    };
    Key *find(const QString &path);
    const Key *find(const QString &path) const;

    std::map<QString, Key> m_keys; // by case-folded normalized path
};

// The per-user registry on Linux: a RegTree kept in one .reg file, by
// default $XDG_CONFIG_HOME/Vennic/Horalux.reg. The file is read when the
// store is made and written atomically (mode 0600) by flush(). An unreadable
// or corrupt file is renamed to <file>.bad and the store starts empty.
class RegFileStore : public RegistryRoot {
public:
    enum class State {
        Missing, // no file yet: a first start
        Loaded,
        Corrupt, // unreadable or not a store file; kept as <file>.bad
    };

    // Larger files are not ours: the registry keeps small values.
    static constexpr qint64 MaxFileBytes = 16 * 1024 * 1024;

    static QString defaultPath();
    static QString userRootName() { return QStringLiteral("HKEY_CURRENT_USER"); }

    explicit RegFileStore(const QString &file = defaultPath(), const QString &rootName = userRootName());

    State state() const { return m_state; }
    QString filePath() const { return m_file; }

    bool keyExists(const QString &path) const override { return m_tree.keyExists(path); }
    QStringList subkeyNames(const QString &path) const override { return m_tree.subkeyNames(path); }
    QStringList valueNames(const QString &path) const override { return m_tree.valueNames(path); }
    std::optional<RegValue> value(const QString &path, const QString &name) const override { return m_tree.value(path, name); }
    bool createKey(const QString &path) override;
    bool setValue(const QString &path, const QString &name, const RegValue &v) override;
    bool deleteValue(const QString &path, const QString &name) override;
    // Writes the whole tree when something changed. On failure the file on
    // disk is unchanged and the changes stay pending for the next flush.
    bool flush() override;

    // Test hook, see writeFileAtomically().
    void setBeforeRenameHook(std::function<bool()> hook) { m_beforeRename = std::move(hook); }

private:
    QString m_file;
    QString m_rootName;
    RegTree m_tree;
    State m_state = State::Missing;
    bool m_dirty = false;
    std::function<bool()> m_beforeRename;
};

} // namespace horalux::platform
