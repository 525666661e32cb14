#pragma once

#include "platform/files/fileerror.h"

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QStringList>
#include <QString>

#include <vector>

namespace velorin::ini {

// An INI file: `[Section]` header lines and `key=value` lines, values as plain text after the
// first `=`. Sections and keys are matched without regard to letter case; a repeated key reads
// as its first occurrence. Keys keep the order in which they were first written, and lines the
// file already held (comments, unknown keys, even junk) are written back byte for byte.
// Every write saves the whole file at once through a temporary file that replaces the old one,
// so the file on disk is always either the old or the new content.
class IniFile {
 public:
  enum class Status { Missing, Loaded, Unreadable };
  using Entries = QList<QPair<QString, QString>>;

  // Files larger than this are not read: a settings file is a few hundred bytes.
  static constexpr qint64 MaxFileSize = 1024 * 1024;

  explicit IniFile(QString path);

  const QString& path() const { return m_path; }
  Status status() const { return m_status; }
  bool exists() const { return m_status != Status::Missing; }
  // Why the file could not be read (empty unless status() is Unreadable).
  const QString& errorText() const { return m_error; }

  bool hasSection(const QString& section) const;
  bool hasKey(const QString& section, const QString& key) const;
  QString readString(const QString& section, const QString& key, const QString& defaultValue = {}) const;
  // The keys of a section in file order (each once).
  QStringList keys(const QString& section) const;

  // Files holding secrets are written readable by their owner only.
  void setOwnerOnly(bool ownerOnly) { m_ownerOnly = ownerOnly; }

  // Sets one value and saves the file; creates the file and the section when missing.
  // Throws files::FileError when the file cannot be saved, or was unreadable (it is never overwritten
  // then, so nothing it held is lost), or a value holds a line break. The content in memory
  // is left as it was when the save fails.
  void writeString(const QString& section, const QString& key, const QString& value);
  // Sets several values of one section, in the order given, with a single save.
  void writeStrings(const QString& section, const Entries& entries);

  // The bytes the file holds after the next save: every line ends with the file's line end.
  QByteArray serialize() const;

 private:
  struct Line {
    QByteArray raw;      // the line as read, without its line end; regenerated when dirty
    QString key;         // empty for a header, comment, blank or junk line
    QString value;
    bool dirty = false;
  };
  struct Section {
    QString name;        // empty for the lines before the first header
    QByteArray header;   // raw header line
    std::vector<Line> lines;
  };

  void load();
  void parse(const QByteArray& bytes);
  Section* findSection(const QString& name);
  const Section* findSection(const QString& name) const;
  const Line* findLine(const QString& section, const QString& key) const;
  void set(const QString& section, const QString& key, const QString& value);
  void save(const std::vector<Section>& before);

  QString m_path;
  Status m_status = Status::Missing;
  QString m_error;
  bool m_ownerOnly = false;
  QByteArray m_eol;
  bool m_bom = false;
  std::vector<Section> m_sections;
};

}  // namespace velorin::ini
