#pragma once

#include "platform/files/fileerror.h"

#include <QByteArray>
#include <QColor>
#include <QString>

#include <vector>

namespace velorin::report {

// The template of a banded report, kept as JSON. Every length is in millimetres; object
// positions are relative to the band's top-left corner inside the page margins.

inline constexpr int kTemplateVersion = 1;
inline const char* const kTemplateFormat = "velorin-report";

struct Margins {
  double left = 15, top = 15, right = 15, bottom = 15;
  bool operator==(const Margins&) const = default;
};

struct PageSetup {
  double width = 210, height = 297;  // portrait size; landscape swaps them when laid out
  bool landscape = false;
  Margins margins;
  double pageWidth() const { return landscape ? height : width; }
  double pageHeight() const { return landscape ? width : height; }
  bool operator==(const PageSetup&) const = default;
};

struct FontSpec {
  QString family = QStringLiteral("DejaVu Sans");
  double size = 9;  // points
  bool bold = false, italic = false, underline = false;
  bool operator==(const FontSpec&) const = default;
};

enum class HAlign { Left, Center, Right, Justify };
enum class VAlign { Top, Middle, Bottom };

// Which sides of an object's rectangle are drawn, and how.
struct Frame {
  bool left = false, top = false, right = false, bottom = false;
  double width = 0.2;  // mm
  QColor color = Qt::black;
  bool any() const { return left || top || right || bottom; }
  bool operator==(const Frame&) const = default;
};

struct ReportObject {
  enum class Kind { Text, Picture, Line, Rect };
  Kind kind = Kind::Text;
  QString name;
  double x = 0, y = 0, width = 0, height = 0;  // a line runs from (x,y) to (x+width, y+height)
  // Text: literals mixed with [expressions]: [field], [field|format], [page], [pages], [row],
  // [date], [count()], [sum(field)|format].
  QString text;
  FontSpec font;
  HAlign align = HAlign::Left;
  VAlign valign = VAlign::Top;
  bool wordWrap = false;  // in a band that can grow, a wrapped text makes the band taller
  QColor color = Qt::black;
  QColor fill;  // invalid: transparent
  Frame frame;
  // Picture: the field holding the picture (a stored photo or image bytes).
  QString field;
  bool keepAspect = true;
  bool center = true;
  // Line and rectangle outline.
  double lineWidth = 0.3;
  bool operator==(const ReportObject&) const = default;
};

enum class BandKind {
  ReportTitle,
  PageHeader,
  GroupHeader,
  MasterData,
  GroupFooter,
  ReportSummary,
  PageFooter,
};

struct Band {
  BandKind kind = BandKind::MasterData;
  double height = 10;
  QString dataSource;  // MasterData: the data source's name
  QString groupField;  // GroupHeader: the field whose change starts a new group
  bool canGrow = false;       // taller when its texts need it
  bool startNewPage = false;  // begins a page (never leaving an empty first page)
  bool keepTogether = false;  // not split; on a group header: the whole group on one page
  bool keepWithData = false;  // a group header moves with its first data row
  bool repeat = false;        // a group header printed again atop each page its group goes on
  bool printOnFirstPage = true;
  bool printOnLastPage = true;
  std::vector<ReportObject> objects;
  bool operator==(const Band&) const = default;
};

struct Template {
  int version = kTemplateVersion;
  QString title;
  PageSetup page;
  std::vector<Band> bands;
  bool operator==(const Template&) const = default;

  // The bands of a kind in template order.
  std::vector<const Band*> bandsOf(BandKind kind) const;
  const Band* firstBand(BandKind kind) const;
};

// Reads a template; `fileName` names the file in the error text. Throws ReportError for broken
// JSON, an unknown format or version, and values that cannot be laid out.
Template parseTemplate(const QByteArray& json, const QString& fileName);
QByteArray serializeTemplate(const Template& t);

// Both throw ReportError, naming the file, when it cannot be read or written.
Template loadTemplateFile(const QString& path);
// Writes the whole file or nothing (a temporary file renamed into place).
void saveTemplateFile(const Template& t, const QString& path);
// A template file that could not be opened, read or written, as the user is told it.
QString templateFileErrorText(const files::FileError& e);

QString bandKindName(BandKind kind);

}  // namespace velorin::report
