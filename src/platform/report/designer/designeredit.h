#pragma once

#include "platform/report/engine/template.h"

#include <QByteArray>
#include <QRectF>
#include <QString>

#include <vector>

namespace velorin::report {

// The designer's editing steps as plain operations on a template, free of widgets.
//
// Page coordinates: millimetres from the page's top-left corner, with the bands stacked from
// the top margin down in template order, as the designer shows them.

struct ObjectRef {
  int band = -1;
  int index = -1;
  bool operator==(const ObjectRef&) const = default;
  auto operator<=>(const ObjectRef&) const = default;
};

// What the user has chosen: objects, or else a band (its properties), or else the page.
struct Selection {
  std::vector<ObjectRef> objects;  // in the order they were picked
  int band = -1;
  bool operator==(const Selection&) const = default;
  bool empty() const { return objects.empty() && band < 0; }
};

enum class AlignEdge { Left, Right, Top, Bottom };

// Smallest width or height the mouse and the keys leave a box with.
inline constexpr double kMinBoxSize = 0.1;

// Lengths are kept to a thousandth of a millimetre, so that steps of 0.1 mm add up exactly.
double roundMm(double mm);

bool isValid(const Template& t, ObjectRef ref);
const ReportObject& objectAt(const Template& t, ObjectRef ref);
ReportObject& objectAt(Template& t, ObjectRef ref);

double contentWidth(const Template& t);
double bandTop(const Template& t, int band);
// Bottom of the last band (the top margin when there is none).
double stackBottom(const Template& t);
// The band whose rows hold page height `y`, or -1.
int bandAt(const Template& t, double y);
// An object's rectangle in page coordinates, normalised (a line's may be flat).
QRectF objectRect(const Template& t, ObjectRef ref);

// Drops references that no longer name an object or a band.
void sanitize(const Template& t, Selection& s);

void moveObjects(Template& t, const std::vector<ObjectRef>& refs, double dx, double dy);
// Boxes keep at least kMinBoxSize; a line's end moves freely.
void resizeObjects(Template& t, const std::vector<ObjectRef>& refs, double dw, double dh);
// Several objects line up on the outermost edge among them; a single one on its band's edge.
void alignObjects(Template& t, const std::vector<ObjectRef>& refs, AlignEdge edge);
// Moves each chosen object whose top-left corner now lies in another band into that band,
// keeping its place on the page. Objects above or below every band stay where they belong.
void rebandObjects(Template& t, Selection& s);
void bringToFront(Template& t, Selection& s);
void sendToBack(Template& t, Selection& s);
void deleteObjects(Template& t, Selection& s);
// Appends objects to a band and chooses them.
void insertObjects(Template& t, Selection& s, int band, std::vector<ReportObject> objects);

// The band kinds in the order the designer keeps them.
std::vector<BandKind> bandKinds();
// Whether the engine accepts another band of this kind (one data band only).
bool canAddBand(const Template& t, BandKind kind);
// Adds a band after the last band of the same or an earlier kind; returns its index.
int addBand(Template& t, Band band);
void removeBand(Template& t, Selection& s, int band);

// A new object as the designer inserts it.
ReportObject newObject(ReportObject::Kind kind, const QString& field = {});
// A text that prints a field.
ReportObject fieldObject(const QString& field);
QString fieldExpression(const QString& field);
// Whether a field name can stand in an expression: "[", "]" and "|" would end it.
bool isUsableFieldName(const QString& field);

// The format of a text's first expression ("dd/MM/yyyy" in "[data|dd/MM/yyyy]"); `found` tells
// whether the text holds an expression at all.
QString expressionFormat(const QString& text, bool* found = nullptr);
// The text with the first expression's format replaced (an empty format removes it).
QString withExpressionFormat(const QString& text, const QString& format);

QString bandKindTitle(BandKind kind);
// The band's name as the designer shows it, with its data source or group field.
QString bandTitle(const Band& band);
QString objectKindTitle(ReportObject::Kind kind);

// Objects on the clipboard, as a template holding one data band.
QString objectsMimeType();
QByteArray objectsToMime(const Template& t, const std::vector<ObjectRef>& refs);
// Empty when the bytes are not objects the engine can read.
std::vector<ReportObject> objectsFromMime(const QByteArray& bytes);
// Shifts pasted objects until none lies exactly on an object already in the band.
void offsetPasted(const Band& band, std::vector<ReportObject>& objects);

// Checks a template the way the engine will read it back; empty when it is fine, else a text
// fit to show the user.
QString checkTemplate(const Template& t, const QString& fileName);

}  // namespace velorin::report
