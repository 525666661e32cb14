/*
 * Reads an INI file into a list of sections, answers lookups from memory and writes the whole file
 * back on a change. load() fills m_sections through parse(); a change enters by writeStrings(),
 * which keeps a copy of the sections, applies set() to each entry and hands over to save(). Lines
 * keep their raw bytes and a dirty flag marks those to rebuild, so untouched lines keep their
 * form. After an Unreadable load, writes are refused.
 */
#include "platform/ini/inifile.h"

#include "platform/files/wholefile.h"

#include <QDir>
#include <QFileInfo>

namespace velorin::ini {

namespace {

// Counts only while no line end has been seen: parse() replaces it with the kind used by the
// file's first line.
QByteArray nativeEol() {
#ifdef Q_OS_WIN
  return QByteArrayLiteral("\r\n");
#else
  return QByteArrayLiteral("\n");
#endif
}

bool sameName(const QString& a, const QString& b) {
  return a.compare(b, Qt::CaseInsensitive) == 0;
}

bool isBlank(const QByteArray& line) { return line.trimmed().isEmpty(); }

}  // namespace

IniFile::IniFile(QString path) : m_path(std::move(path)), m_eol(nativeEol()) { load(); }

void IniFile::load() {
  m_sections.clear();
  // Element 0 holds the lines before the first header and must exist: parse() appends to the last
  // section without checking, and lookups start at element 1.
  m_sections.push_back(Section{});
  const QFileInfo info(m_path);
  if (!info.exists()) {
    m_status = Status::Missing;
    return;
  }
  const QString native = QDir::toNativeSeparators(m_path);
  if (!info.isFile()) {
    m_status = Status::Unreadable;
    m_error = QStringLiteral("O arquivo %1 não é um arquivo comum.").arg(native);
    return;
  }
  if (info.size() > MaxFileSize) {
    m_status = Status::Unreadable;
    m_error = QStringLiteral("O arquivo %1 é grande demais para um arquivo de configuração.").arg(native);
    return;
  }
  QByteArray bytes;
  try {
    // One byte past the limit, so that a file growing meanwhile is still refused.
    bytes = files::readFileStart(m_path, MaxFileSize + 1);
  } catch (const files::FileError& e) {
    m_status = Status::Unreadable;
    m_error = e.text();
    return;
  }
  if (bytes.size() > MaxFileSize) {
    m_status = Status::Unreadable;
    m_error = QStringLiteral("O arquivo %1 é grande demais para um arquivo de configuração.").arg(native);
    return;
  }
  m_status = Status::Loaded;
  parse(bytes);
}

void IniFile::parse(const QByteArray& input) {
  QByteArray bytes = input;
  // Taken off so that a header on the first line still starts with '['; m_bom makes serialize()
  // put it back.
  if (bytes.startsWith("\xEF\xBB\xBF")) {
    m_bom = true;
    bytes.remove(0, 3);
  }
  if (bytes.isEmpty()) return;
  const qsizetype firstLf = bytes.indexOf('\n');
  if (firstLf > 0 && bytes.at(firstLf - 1) == '\r') m_eol = QByteArrayLiteral("\r\n");
  else if (firstLf >= 0) m_eol = QByteArrayLiteral("\n");
  QList<QByteArray> rawLines = bytes.split('\n');
  // "a\nb\n" splits into "a", "b" and an empty piece that is no line; kept, it would add a blank
  // line at the end with every save.
  if (bytes.endsWith('\n')) rawLines.removeLast();
  for (QByteArray raw : rawLines) {
    if (raw.endsWith('\r')) raw.chop(1);
    const QByteArray trimmed = raw.trimmed();
    if (trimmed.startsWith('[') && trimmed.contains(']')) {
      Section s;
      // The name ends at the first ']': "[Geral] x" is section "Geral", while the header keeps the
      // whole line for writing back.
      s.name = QString::fromUtf8(trimmed.mid(1, trimmed.indexOf(']') - 1)).trimmed();
      s.header = raw;
      m_sections.push_back(std::move(s));
      continue;
    }
    Line line;
    line.raw = raw;
    const qsizetype eq = raw.indexOf('=');
    // A line that starts with '=' has no key and is kept as raw text. The key is trimmed but the
    // value is not: "a = b" gives key "a" and value " b".
    if (eq > 0 && !trimmed.startsWith(';') && !trimmed.startsWith('#')) {
      line.key = QString::fromUtf8(raw.left(eq)).trimmed();
      line.value = QString::fromUtf8(raw.mid(eq + 1));
    }
    m_sections.back().lines.push_back(std::move(line));
  }
}

// Of several sections with the same name the first is used; the others are still written back. The
// pointer is valid only until m_sections grows.
IniFile::Section* IniFile::findSection(const QString& name) {
  for (std::size_t i = 1; i < m_sections.size(); ++i)
    if (sameName(m_sections[i].name, name)) return &m_sections[i];
  return nullptr;
}

const IniFile::Section* IniFile::findSection(const QString& name) const {
  // The cast is sound because the other overload only searches and changes nothing.
  return const_cast<IniFile*>(this)->findSection(name);
}

const IniFile::Line* IniFile::findLine(const QString& section, const QString& key) const {
  const Section* s = findSection(section);
  if (!s) return nullptr;
  for (const Line& l : s->lines)
    if (!l.key.isEmpty() && sameName(l.key, key)) return &l;
  return nullptr;
}

bool IniFile::hasSection(const QString& section) const { return findSection(section) != nullptr; }

bool IniFile::hasKey(const QString& section, const QString& key) const {
  return findLine(section, key) != nullptr;
}

QString IniFile::readString(const QString& section, const QString& key, const QString& defaultValue) const {
  const Line* l = findLine(section, key);
  return l ? l->value : defaultValue;
}

QStringList IniFile::keys(const QString& section) const {
  QStringList out;
  if (const Section* s = findSection(section)) {
    for (const Line& l : s->lines) {
      if (l.key.isEmpty()) continue;
      bool seen = false;
      // Compared without letter case, as lookups are, so a repeated key is listed once, in the
      // spelling of its first occurrence.
      for (const QString& k : out) seen = seen || sameName(k, l.key);
      if (!seen) out.append(l.key);
    }
  }
  return out;
}

// Changes memory only; writeStrings() does the checks beforehand and the saving afterwards.
void IniFile::set(const QString& section, const QString& key, const QString& value) {
  Section* s = findSection(section);
  if (!s) {
    // A section added after existing content is set off from it by a blank line.
    Section& last = m_sections.back();
    const bool hasContent = m_sections.size() > 1 || !last.lines.empty();
    // A line set but not yet saved has an empty raw text and a key, so it takes both an empty key
    // and a blank raw text to make a blank line.
    if (hasContent && (last.lines.empty() || !isBlank(last.lines.back().raw) ||
                       !last.lines.back().key.isEmpty()))
      last.lines.push_back(Line{});
    Section fresh;
    fresh.name = section;
    fresh.header = '[' + section.toUtf8() + ']';
    m_sections.push_back(std::move(fresh));
    // Taken after the push_back, which may move the sections and leave earlier references to them
    // invalid.
    s = &m_sections.back();
  }
  for (Line& l : s->lines) {
    if (!l.key.isEmpty() && sameName(l.key, key)) {
      // Setting the value a line already has leaves it clean, so its original spacing and key
      // spelling are written back unchanged.
      if (l.value != value || l.dirty) {
        l.value = value;
        l.dirty = true;
      }
      return;
    }
  }
  // A new key goes after the section's last non-blank line, before the blank lines that
  // separate it from the next section.
  auto pos = s->lines.end();
  while (pos != s->lines.begin() && isBlank((pos - 1)->raw) && (pos - 1)->key.isEmpty()) --pos;
  Line line;
  line.key = key;
  line.value = value;
  line.dirty = true;
  s->lines.insert(pos, std::move(line));
}

void IniFile::writeString(const QString& section, const QString& key, const QString& value) {
  writeStrings(section, {{key, value}});
}

void IniFile::writeStrings(const QString& section, const Entries& entries) {
  const QString native = QDir::toNativeSeparators(m_path);
  if (m_status == Status::Unreadable) throw files::FileError(m_path, m_error);
  // Every value is checked before the first is set, so a refused entry leaves the content in
  // memory untouched.
  for (const auto& [key, value] : entries) {
    if (value.contains(QLatin1Char('\n')) || value.contains(QLatin1Char('\r')))
      throw files::FileError(m_path, QStringLiteral("O valor de %1 não pode ter quebra de linha (arquivo %2).")
                                 .arg(key, native));
  }
  const std::vector<Section> before = m_sections;
  for (const auto& [key, value] : entries) set(section, key, value);
  save(before);
}

// Element 0 has no header to write. A dirty line is rebuilt without the blanks round its key: "a =
// b" set to "c" becomes "a=c". The last line also gets a line end, even if the file read had none.
QByteArray IniFile::serialize() const {
  QByteArray out;
  if (m_bom) out += "\xEF\xBB\xBF";
  auto put = [&](const QByteArray& line) { out += line + m_eol; };
  for (std::size_t i = 0; i < m_sections.size(); ++i) {
    const Section& s = m_sections[i];
    if (i > 0) put(s.header);
    for (const Line& l : s.lines) put(l.dirty ? l.key.toUtf8() + '=' + l.value.toUtf8() : l.raw);
  }
  return out;
}

void IniFile::save(const std::vector<Section>& before) {
  const QFileInfo info(m_path);
  try {
    if (!info.absoluteDir().exists() && !QDir().mkpath(info.absolutePath()))
      throw files::FileError(files::FileError::Step::Write, m_path, QStringLiteral("a pasta não pôde ser criada"));
    files::writeWholeFile(m_path, serialize(), {}, m_ownerOnly ? files::Access::OwnerOnly : files::Access::Default);
  } catch (const files::FileError&) {
    // Memory goes back to what it held before the call, so lookups never show values that did not
    // reach the disk.
    m_sections = before;
    throw;
  }
  // Only after a successful write do the raw texts take the new values; from then on these lines
  // count as read from the file.
  for (Section& s : m_sections) {
    for (Line& l : s.lines) {
      if (l.dirty) {
        l.raw = l.key.toUtf8() + '=' + l.value.toUtf8();
        l.dirty = false;
      }
    }
  }
  // A file that was Missing now exists, and exists() must say so.
  m_status = Status::Loaded;
}

}  // namespace velorin::ini
