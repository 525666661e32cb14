/*
 * Converts report templates between JSON and the structures the layout works on. Reading goes
 * through one Reader per call, which walks from the root to the page, the bands and their objects,
 * and stops with an exception at the first fault, so a caller gets a complete template or none.
 * Writing walks the same tree and omits many values that equal the reader's defaults. The two
 * directions share the name tables and must agree on keys and defaults, or a saved template would
 * read back differently. The load and save functions add file access and turn file errors into
 * report errors.
 */
#include "platform/report/engine/template.h"

#include "platform/files/wholefile.h"
#include "platform/report/engine/reporterror.h"

#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <cmath>
#include <utility>

namespace velorin::report {
namespace {

// Used in both directions, to read a band's "type" and to write it. The strings are therefore part
// of the file format: changing one makes templates saved with the old name fail to load.
const std::pair<BandKind, const char*> kBandNames[] = {
    {BandKind::ReportTitle, "ReportTitle"},   {BandKind::PageHeader, "PageHeader"},
    {BandKind::GroupHeader, "GroupHeader"},   {BandKind::MasterData, "MasterData"},
    {BandKind::GroupFooter, "GroupFooter"},   {BandKind::ReportSummary, "ReportSummary"},
    {BandKind::PageFooter, "PageFooter"},
};

const std::pair<ReportObject::Kind, const char*> kObjectNames[] = {
    {ReportObject::Kind::Text, "text"},
    {ReportObject::Kind::Picture, "picture"},
    {ReportObject::Kind::Line, "line"},
    {ReportObject::Kind::Rect, "rect"},
};
const std::pair<HAlign, const char*> kHAlignNames[] = {
    {HAlign::Left, "left"}, {HAlign::Center, "center"}, {HAlign::Right, "right"},
    {HAlign::Justify, "justify"}};
const std::pair<VAlign, const char*> kVAlignNames[] = {
    {VAlign::Top, "top"}, {VAlign::Middle, "middle"}, {VAlign::Bottom, "bottom"}};

// Reads one template, reporting the first fault with the file's name and where it lies.
class Reader {
 public:
  explicit Reader(QString fileName) : m_file(std::move(fileName)) {}

  // The place is added only while m_path is set, for example " (bands[2].objects[0])". The three
  // texts go into a single arg() call, so a "%1" inside a file name is not taken for a
  // placeholder.
  [[noreturn]] void fail(const QString& what) const {
    QString where = m_path.isEmpty() ? QString() : QStringLiteral(" (%1)").arg(m_path);
    throw ReportError(QStringLiteral("Modelo de relatório inválido: %1%2: %3").arg(m_file, where, what));
  }

  // Checks go from the outside in: content, JSON syntax, format, version, then the page and the
  // bands. Format and version come before anything else is interpreted, so a foreign file is
  // refused for what it is and not for some odd value in it.
  Template read(const QByteArray& json) {
    if (json.trimmed().isEmpty()) fail(QStringLiteral("o arquivo está vazio"));
    QJsonParseError err{};
    const QJsonDocument doc = QJsonDocument::fromJson(json, &err);
    if (err.error != QJsonParseError::NoError)
      fail(QStringLiteral("não é um modelo legível (%1, posição %2)").arg(err.errorString()).arg(err.offset));
    if (!doc.isObject()) fail(QStringLiteral("não é um modelo legível"));
    const QJsonObject root = doc.object();
    if (root.value(QLatin1String("format")).toString() != QLatin1String(kTemplateFormat))
      fail(QStringLiteral("formato desconhecido"));
    const QJsonValue version = root.value(QLatin1String("version"));
    // Compared as a double, so a fractional version is refused instead of being cut to a whole
    // number. A version that is missing or not a number is reported as "ausente".
    if (!version.isDouble() || version.toDouble() != kTemplateVersion)
      fail(QStringLiteral("versão %1 não suportada (esta versão lê a %2)")
               .arg(version.isDouble() ? QString::number(version.toDouble()) : QStringLiteral("ausente"))
               .arg(kTemplateVersion));

    Template t;
    t.version = kTemplateVersion;
    t.title = string(root, "title", {});
    // Without a "page" object this passes an empty one, and the page keeps the defaults of
    // PageSetup.
    readPage(root.value(QLatin1String("page")).toObject(), t.page);

    const QJsonValue bands = root.value(QLatin1String("bands"));
    // A missing list is accepted and gives a template without bands; a value of another type is an
    // error.
    if (!bands.isUndefined() && !bands.isArray()) fail(QStringLiteral("\"bands\" deve ser uma lista"));
    const QJsonArray list = bands.toArray();
    int masters = 0;
    for (qsizetype i = 0; i < list.size(); ++i) {
      // Set before the band is checked, so that even a band that is no object is reported with its
      // place, counted from zero.
      m_path = QStringLiteral("bands[%1]").arg(i);
      if (!list[i].isObject()) fail(QStringLiteral("banda inválida"));
      t.bands.push_back(readBand(list[i].toObject()));
      if (t.bands.back().kind == BandKind::MasterData) ++masters;
    }
    // The count of master bands concerns the whole file, so its message must not point at the last
    // band read.
    m_path.clear();
    if (masters > 1) fail(QStringLiteral("mais de uma banda MasterData"));
    return t;
  }

 private:
  // An absent key gives `def`, which is not checked against the range. A key that is present must
  // hold a finite number from `min` to `max`, both included; an explicit null counts as present
  // and fails.
  double number(const QJsonObject& o, const char* key, double def, double min = -1e6,
                double max = 1e6) const {
    const QJsonValue v = o.value(QLatin1String(key));
    if (v.isUndefined()) return def;
    if (!v.isDouble() || !std::isfinite(v.toDouble()) || v.toDouble() < min || v.toDouble() > max)
      fail(QStringLiteral("valor inválido em \"%1\"").arg(QLatin1String(key)));
    return v.toDouble();
  }
  bool boolean(const QJsonObject& o, const char* key, bool def) const {
    const QJsonValue v = o.value(QLatin1String(key));
    if (v.isUndefined()) return def;
    if (!v.isBool()) fail(QStringLiteral("valor inválido em \"%1\"").arg(QLatin1String(key)));
    return v.toBool();
  }
  QString string(const QJsonObject& o, const char* key, const QString& def) const {
    const QJsonValue v = o.value(QLatin1String(key));
    if (v.isUndefined()) return def;
    if (!v.isString()) fail(QStringLiteral("valor inválido em \"%1\"").arg(QLatin1String(key)));
    return v.toString();
  }
  QColor color(const QJsonObject& o, const char* key, const QColor& def) const {
    const QJsonValue v = o.value(QLatin1String(key));
    if (v.isUndefined()) return def;
    // toString() yields an empty text for a value that is no string, so converting before the type
    // check does no harm; the next line refuses both cases.
    const QColor c = QColor::fromString(v.toString());
    if (!v.isString() || !c.isValid()) fail(QStringLiteral("cor inválida em \"%1\"").arg(QLatin1String(key)));
    return c;
  }
  template <typename E, size_t N>
  E choice(const QJsonObject& o, const char* key, E def, const std::pair<E, const char*> (&names)[N]) const {
    // Absent means the default, but a present value must match a name exactly, including letter
    // case. A value that is no string matches none and fails too.
    const QJsonValue v = o.value(QLatin1String(key));
    if (v.isUndefined()) return def;
    for (const auto& [value, name] : names)
      if (v.toString() == QLatin1String(name)) return value;
    fail(QStringLiteral("valor desconhecido em \"%1\"").arg(QLatin1String(key)));
  }
  // The kind its "type" names; an unknown one fails with `unknown` and the name.
  template <typename E, size_t N>
  E kind(const QJsonObject& o, const std::pair<E, const char*> (&names)[N], const char* unknown) const {
    // Unlike the optional choices, a type has no default: when the key is missing the empty name
    // matches nothing and the read fails.
    const QString type = string(o, "type", {});
    for (const auto& [value, name] : names)
      if (type == QLatin1String(name)) return value;
    fail(QStringLiteral("%1 \"%2\"").arg(QLatin1String(unknown), type));
  }

  // The values already in `p` serve as defaults, so it must arrive freshly constructed for missing
  // keys to get the standard page.
  void readPage(const QJsonObject& o, PageSetup& p) const {
    p.width = number(o, "width", p.width, 10, 5000);
    p.height = number(o, "height", p.height, 10, 5000);
    const QString orientation = string(o, "orientation", QStringLiteral("portrait"));
    if (orientation != QLatin1String("portrait") && orientation != QLatin1String("landscape"))
      fail(QStringLiteral("orientação desconhecida"));
    p.landscape = orientation == QLatin1String("landscape");
    const QJsonObject m = o.value(QLatin1String("margins")).toObject();
    p.margins.left = number(m, "left", p.margins.left, 0, 1000);
    p.margins.top = number(m, "top", p.margins.top, 0, 1000);
    p.margins.right = number(m, "right", p.margins.right, 0, 1000);
    p.margins.bottom = number(m, "bottom", p.margins.bottom, 0, 1000);
    // Checked last, when size, orientation and margins are all in place. Each margin may be within
    // its own range and still leave too little: a page width of 210 with side margins of 100 and
    // 106 leaves 4, which is under 5 and fails.
    if (p.pageWidth() - p.margins.left - p.margins.right < 5 ||
        p.pageHeight() - p.margins.top - p.margins.bottom < 5)
      fail(QStringLiteral("as margens não deixam espaço na página"));
  }

  // The kind is read first because later rules depend on it: a group header must name its group
  // field, and it alone has keepWithData on by default.
  Band readBand(const QJsonObject& o) {
    Band b;
    b.kind = kind(o, kBandNames, "tipo de banda desconhecido");
    b.height = number(o, "height", b.height, 0, 5000);
    b.dataSource = string(o, "dataSource", {});
    b.groupField = string(o, "groupField", {});
    if (b.kind == BandKind::GroupHeader && b.groupField.isEmpty())
      fail(QStringLiteral("GroupHeader sem \"groupField\""));
    b.canGrow = boolean(o, "canGrow", false);
    b.startNewPage = boolean(o, "startNewPage", false);
    b.keepTogether = boolean(o, "keepTogether", false);
    // Group headers keep with their first row unless told otherwise.
    b.keepWithData = boolean(o, "keepWithData", b.kind == BandKind::GroupHeader);
    b.printOnFirstPage = boolean(o, "printOnFirstPage", true);
    b.repeat = boolean(o, "repeat", false);
    b.printOnLastPage = boolean(o, "printOnLastPage", true);
    const QJsonArray objects = o.value(QLatin1String("objects")).toArray();
    // Each object's path is built from this saved copy. Extending m_path itself would pile up,
    // giving "bands[1].objects[0].objects[1]" for the second object.
    const QString bandPath = m_path;
    for (qsizetype i = 0; i < objects.size(); ++i) {
      m_path = QStringLiteral("%1.objects[%2]").arg(bandPath).arg(i);
      // An entry that is no object arrives as an empty one and fails in readObject() for want of a
      // type.
      b.objects.push_back(readObject(objects[i].toObject()));
    }
    m_path = bandPath;
    return b;
  }

  ReportObject readObject(const QJsonObject& o) const {
    ReportObject r;
    r.kind = kind(o, kObjectNames, "tipo de objeto desconhecido");
    r.name = string(o, "name", {});
    r.x = number(o, "x", 0);
    r.y = number(o, "y", 0);
    // A line's size is the offset to its other end, so it may be negative: width 50 with height
    // -20 rises to the right. Other kinds need a size of zero or more.
    const double minSize = r.kind == ReportObject::Kind::Line ? -5000 : 0;
    r.width = number(o, "width", 0, minSize, 5000);
    r.height = number(o, "height", 0, minSize, 5000);
    r.text = string(o, "text", {});
    // A missing font gives an empty object here, so each property below falls back to its own
    // default.
    const QJsonObject f = o.value(QLatin1String("font")).toObject();
    r.font.family = string(f, "family", r.font.family);
    r.font.size = number(f, "size", r.font.size, 1, 200);
    r.font.bold = boolean(f, "bold", false);
    r.font.italic = boolean(f, "italic", false);
    r.font.underline = boolean(f, "underline", false);
    r.align = choice(o, "align", HAlign::Left, kHAlignNames);
    r.valign = choice(o, "valign", VAlign::Top, kVAlignNames);
    r.wordWrap = boolean(o, "wordWrap", false);
    r.color = color(o, "color", Qt::black);
    // An invalid color stands for no fill; writeObject() tests for it with isValid().
    r.fill = color(o, "fill", QColor());
    const QJsonValue frame = o.value(QLatin1String("frame"));
    if (frame.isObject()) {
      const QJsonObject fr = frame.toObject();
      const QString sides = string(fr, "sides", {});
      // The letters may come in any order and repeat without effect, so "tl" and "ltt" both mean
      // left and top. Any other letter fails, upper case included.
      for (QChar c : sides) {
        if (c == QLatin1Char('l')) r.frame.left = true;
        else if (c == QLatin1Char('t')) r.frame.top = true;
        else if (c == QLatin1Char('r')) r.frame.right = true;
        else if (c == QLatin1Char('b')) r.frame.bottom = true;
        else fail(QStringLiteral("lado de moldura desconhecido \"%1\"").arg(c));
      }
      r.frame.width = number(fr, "width", r.frame.width, 0, 20);
      r.frame.color = color(fr, "color", Qt::black);
    } else if (!frame.isUndefined()) {
      fail(QStringLiteral("moldura inválida"));
    }
    r.field = string(o, "field", {});
    if (r.kind == ReportObject::Kind::Picture && r.field.isEmpty())
      fail(QStringLiteral("figura sem \"field\""));
    r.keepAspect = boolean(o, "keepAspect", true);
    r.center = boolean(o, "center", true);
    r.lineWidth = number(o, "lineWidth", r.lineWidth, 0, 20);
    return r;
  }

  QString m_file;
  QString m_path;
};

// The reverse of the reader's lookup. A value missing from the table gives an empty name, which
// the reader would refuse, so a new enum value needs its table entry as well.
template <typename E, size_t N>
QString nameOf(E value, const std::pair<E, const char*> (&names)[N]) {
  for (const auto& [v, name] : names)
    if (v == value) return QLatin1String(name);
  return {};
}

// Gives the "#rrggbb" form, which the reader's QColor::fromString() accepts.
QString colorText(const QColor& c) { return c.name(QColor::HexRgb); }

// `def` supplies the values at which a key can be left out. They must equal the fallbacks in
// readObject(), some of which are written there as literals; changing one side alone alters
// objects whose file omits the key.
QJsonObject writeObject(const ReportObject& r) {
  const ReportObject def;
  QJsonObject o;
  o.insert(QLatin1String("type"), nameOf(r.kind, kObjectNames));
  if (!r.name.isEmpty()) o.insert(QLatin1String("name"), r.name);
  o.insert(QLatin1String("x"), r.x);
  o.insert(QLatin1String("y"), r.y);
  o.insert(QLatin1String("width"), r.width);
  o.insert(QLatin1String("height"), r.height);
  if (r.kind == ReportObject::Kind::Text) {
    o.insert(QLatin1String("text"), r.text);
    QJsonObject f;
    f.insert(QLatin1String("family"), r.font.family);
    f.insert(QLatin1String("size"), r.font.size);
    if (r.font.bold) f.insert(QLatin1String("bold"), true);
    if (r.font.italic) f.insert(QLatin1String("italic"), true);
    if (r.font.underline) f.insert(QLatin1String("underline"), true);
    o.insert(QLatin1String("font"), f);
    if (r.align != def.align) o.insert(QLatin1String("align"), nameOf(r.align, kHAlignNames));
    if (r.valign != def.valign) o.insert(QLatin1String("valign"), nameOf(r.valign, kVAlignNames));
    if (r.wordWrap) o.insert(QLatin1String("wordWrap"), true);
  }
  if (r.color != def.color) o.insert(QLatin1String("color"), colorText(r.color));
  if (r.fill.isValid()) o.insert(QLatin1String("fill"), colorText(r.fill));
  // Sides are written in a fixed order, whatever order they were read in: "br" comes back as "rb".
  if (r.frame.any()) {
    QString sides;
    if (r.frame.left) sides += QLatin1Char('l');
    if (r.frame.top) sides += QLatin1Char('t');
    if (r.frame.right) sides += QLatin1Char('r');
    if (r.frame.bottom) sides += QLatin1Char('b');
    QJsonObject fr;
    fr.insert(QLatin1String("sides"), sides);
    fr.insert(QLatin1String("width"), r.frame.width);
    if (r.frame.color != def.frame.color) fr.insert(QLatin1String("color"), colorText(r.frame.color));
    o.insert(QLatin1String("frame"), fr);
  }
  if (r.kind == ReportObject::Kind::Picture) {
    o.insert(QLatin1String("field"), r.field);
    if (!r.keepAspect) o.insert(QLatin1String("keepAspect"), false);
    if (!r.center) o.insert(QLatin1String("center"), false);
  }
  if ((r.kind == ReportObject::Kind::Line || r.kind == ReportObject::Kind::Rect) && r.lineWidth != def.lineWidth)
    o.insert(QLatin1String("lineWidth"), r.lineWidth);
  return o;
}

}  // namespace

// The pointers lead into `bands`, in template order. They hold only while the template lives and
// its band list is not changed.
std::vector<const Band*> Template::bandsOf(BandKind kind) const {
  std::vector<const Band*> out;
  for (const Band& b : bands)
    if (b.kind == kind) out.push_back(&b);
  return out;
}

// Null when the template has no such band; otherwise the pointer is bound to `bands` like those of
// bandsOf().
const Band* Template::firstBand(BandKind kind) const {
  for (const Band& b : bands)
    if (b.kind == kind) return &b;
  return nullptr;
}

QString bandKindName(BandKind kind) { return nameOf(kind, kBandNames); }

Template parseTemplate(const QByteArray& json, const QString& fileName) {
  return Reader(fileName).read(json);
}

// Writes the current format version and not t.version, as the keys below are those of the current
// format.
QByteArray serializeTemplate(const Template& t) {
  QJsonObject root;
  root.insert(QLatin1String("format"), QLatin1String(kTemplateFormat));
  root.insert(QLatin1String("version"), kTemplateVersion);
  if (!t.title.isEmpty()) root.insert(QLatin1String("title"), t.title);
  QJsonObject page;
  page.insert(QLatin1String("width"), t.page.width);
  page.insert(QLatin1String("height"), t.page.height);
  page.insert(QLatin1String("orientation"),
              t.page.landscape ? QLatin1String("landscape") : QLatin1String("portrait"));
  QJsonObject margins;
  margins.insert(QLatin1String("left"), t.page.margins.left);
  margins.insert(QLatin1String("top"), t.page.margins.top);
  margins.insert(QLatin1String("right"), t.page.margins.right);
  margins.insert(QLatin1String("bottom"), t.page.margins.bottom);
  page.insert(QLatin1String("margins"), margins);
  root.insert(QLatin1String("page"), page);

  QJsonArray bands;
  for (const Band& b : t.bands) {
    QJsonObject o;
    o.insert(QLatin1String("type"), bandKindName(b.kind));
    o.insert(QLatin1String("height"), b.height);
    if (!b.dataSource.isEmpty()) o.insert(QLatin1String("dataSource"), b.dataSource);
    if (!b.groupField.isEmpty()) o.insert(QLatin1String("groupField"), b.groupField);
    if (b.canGrow) o.insert(QLatin1String("canGrow"), true);
    if (b.startNewPage) o.insert(QLatin1String("startNewPage"), true);
    if (b.keepTogether) o.insert(QLatin1String("keepTogether"), true);
    // The default depends on the kind, so the key is written only when the value departs from it:
    // false on a group header, true on another band.
    if (b.keepWithData != (b.kind == BandKind::GroupHeader)) o.insert(QLatin1String("keepWithData"), b.keepWithData);
    if (!b.printOnFirstPage) o.insert(QLatin1String("printOnFirstPage"), false);
    if (b.repeat) o.insert(QLatin1String("repeat"), true);
    if (!b.printOnLastPage) o.insert(QLatin1String("printOnLastPage"), false);
    QJsonArray objects;
    for (const ReportObject& r : b.objects) objects.append(writeObject(r));
    o.insert(QLatin1String("objects"), objects);
    bands.append(o);
  }
  root.insert(QLatin1String("bands"), bands);
  return QJsonDocument(root).toJson(QJsonDocument::Indented);
}

// An error of step Other brings its own complete text. For the rest the verb follows the step, and
// whatever is neither opening nor writing is told as reading.
QString templateFileErrorText(const files::FileError& e) {
  if (e.step() == files::FileError::Step::Other) return e.text();
  const QString what = e.step() == files::FileError::Step::Open    ? QStringLiteral("abrir")
                       : e.step() == files::FileError::Step::Write ? QStringLiteral("gravar")
                                                                   : QStringLiteral("ler");
  return QStringLiteral("Não foi possível %1 o modelo de relatório %2: %3").arg(what, e.path(), e.why());
}

// Only the file access is inside the try. Parsing already throws ReportError with the path in its
// text, so that passes through unchanged.
Template loadTemplateFile(const QString& path) {
  QByteArray bytes;
  try {
    bytes = files::readWholeFile(path);
  } catch (const files::FileError& e) {
    throw ReportError(templateFileErrorText(e));
  }
  return parseTemplate(bytes, path);
}

// File errors leave as ReportError, as they do when loading, so callers handle one exception type
// for both.
void saveTemplateFile(const Template& t, const QString& path) {
  try {
    files::writeWholeFile(path, serializeTemplate(t));
  } catch (const files::FileError& e) {
    throw ReportError(templateFileErrorText(e));
  }
}

}  // namespace velorin::report
