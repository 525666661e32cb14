/*
 * Shows and edits the properties of whatever is chosen, on one of three stacked pages: objects, a
 * band, or the page itself. Controls built once send each change through onObjects, onBand or
 * onPage to the document, and the document's signals bring refresh, which writes the current
 * values back into the controls. Because those writes fire the same signals as the user does,
 * refresh raises m_filling and the edit paths do nothing while it is set. Typed fields commit when
 * editing finishes, and most of them compare with the value last shown to tell a real change from
 * a mere loss of focus.
 */
#include "platform/report/designer/designerproperties.h"

#include "platform/ui/prompts.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFontComboBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QRegularExpressionValidator>
#include <QScrollArea>
#include <QStackedWidget>
#include <QVBoxLayout>

#include <cmath>

namespace velorin::report {
namespace {

struct Paper {
  const char* name;
  double width, height;  // portrait, mm
};
// The paper box is filled from this array in order, so a box index is also an index here; the
// entry for a custom size follows at index 4.
constexpr Paper kPapers[] = {{"A4", 210, 297}, {"A5", 148, 210}, {"Carta", 215.9, 279.4}, {"Ofício", 216, 330}};

// Steps of one property in a row on the same objects merge into one undo step.
enum PropertyId {
  // Controls that share an id count as one property, such as the four margins, the four frame
  // sides or the band's check boxes.
  PText = DesignerDocument::MergeProperty, PFormat, PField, PFont, PSize, PBold, PItalic, PUnderline, PAlign,
  PVAlign, PWrap, PFrame, PFrameWidth, PLineWidth, PKeepAspect, PCenter, PX, PY, PWidth, PHeight,
  PBandHeight, PBandFlag, PPaper, PPageSize, POrientation, PMargin
};

// References that no longer name an object are passed over.
bool hasKind(const Template& t, const Selection& s, ReportObject::Kind kind) {
  for (const ObjectRef& r : s.objects)
    if (isValid(t, r) && objectAt(t, r).kind == kind) return true;
  return false;
}

}  // namespace

// The document is held by reference and must outlive the panel.
DesignerProperties::DesignerProperties(DesignerDocument& doc, QStringList fields, QStringList sources, QWidget* parent)
    : QWidget(parent), m_doc(doc), m_fields(std::move(fields)), m_sources(std::move(sources)) {
  setObjectName(QStringLiteral("propriedades"));
  // The controls must exist before the connections below, since refresh writes to them without
  // checking.
  build();
  connect(&m_doc, &DesignerDocument::templateChanged, this, &DesignerProperties::refresh);
  connect(&m_doc, &DesignerDocument::selectionChanged, this, &DesignerProperties::refresh);
  // The document may already hold a template and a selection, so the first fill cannot wait for a
  // signal.
  refresh();
}

QDoubleSpinBox* DesignerProperties::spin(const char* name, double min, double max, double step, int decimals,
                                         const QString& suffix) {
  auto* s = new QDoubleSpinBox(this);
  s->setObjectName(QLatin1String(name));
  // Numbers are shown and read with a decimal comma.
  s->setLocale(QLocale(QLocale::Portuguese, QLocale::Brazil));
  s->setRange(min, max);
  s->setSingleStep(step);
  s->setDecimals(decimals);
  s->setSuffix(suffix);
  // Without this, typing 120 would report 1, 12 and 120 in turn and edit the document three times.
  // The value is reported once typing is finished, which is why commitPending has to push a
  // half-typed number through.
  s->setKeyboardTracking(false);
  s->setAccelerated(true);
  // commitPending searches this list for the box being typed in, so number boxes should be made
  // through this method.
  m_spins.push_back(s);
  return s;
}

QCheckBox* DesignerProperties::check(const char* name, const QString& text) {
  auto* c = new QCheckBox(text, this);
  c->setObjectName(QLatin1String(name));
  return c;
}

// Runs once, from the constructor. Captures in the connected lambdas are by value, because the
// connections live on after this method returns.
void DesignerProperties::build() {
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(4, 4, 4, 4);
  m_heading = new QLabel(this);
  m_heading->setObjectName(QStringLiteral("propriedades_titulo"));
  QFont bold = m_heading->font();
  bold.setBold(true);
  m_heading->setFont(bold);
  outer->addWidget(m_heading);
  auto* scroll = new QScrollArea(this);
  // Lets the stacked pages follow the panel's width; with the horizontal bar switched off, content
  // that is too wide could not be scrolled to.
  scroll->setWidgetResizable(true);
  scroll->setFrameShape(QFrame::NoFrame);
  scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  m_stack = new QStackedWidget(scroll);
  scroll->setWidget(m_stack);
  outer->addWidget(scroll, 1);

  // ---- objects ----
  m_objectPage = new QWidget(m_stack);
  m_objectForm = new QFormLayout(m_objectPage);
  m_objectForm->setRowWrapPolicy(QFormLayout::WrapLongRows);
  m_text = new QLineEdit(this);
  m_text->setObjectName(QStringLiteral("texto"));
  m_text->setToolTip(QStringLiteral("Texto e expressões entre colchetes: [campo], [campo|formato], [page], [pages], [date], [sum(campo)]"));
  m_format = new QLineEdit(this);
  m_format->setObjectName(QStringLiteral("formato"));
  // A bracket in the format would break the expression it is written into. A bar is allowed, since
  // reading splits at the first one only, and an empty format removes the existing one.
  m_format->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[^\\[\\]]*")), m_format));
  m_format->setToolTip(QStringLiteral("Formato da primeira expressão: dd/MM/yyyy, #.##0,00 ou S=Sim;N=Não"));
  m_field = new QComboBox(this);
  m_field->setObjectName(QStringLiteral("campo"));
  // Editable, so a field missing from the given list can still be typed.
  m_field->setEditable(true);
  m_field->addItems(m_fields);
  m_font = new QFontComboBox(this);
  m_font->setObjectName(QStringLiteral("fonte"));
  // Sizes the box by a fixed number of characters, so a long font name does not widen the panel.
  m_font->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
  m_font->setMinimumContentsLength(10);
  m_size = spin("tamanho", 1, 200, 1, 1, QStringLiteral(" pt"));
  m_bold = check("negrito", QStringLiteral("Negrito"));
  m_italic = check("italico", QStringLiteral("Itálico"));
  m_underline = check("sublinhado", QStringLiteral("Sublinhado"));
  auto* styleRow = new QWidget(this);
  auto* styleLayout = new QGridLayout(styleRow);
  styleLayout->setContentsMargins(0, 0, 0, 0);
  styleLayout->addWidget(m_bold, 0, 0);
  styleLayout->addWidget(m_italic, 0, 1);
  styleLayout->addWidget(m_underline, 1, 0);
  m_align = new QComboBox(this);
  m_align->setObjectName(QStringLiteral("alinhamento"));
  // The index is cast straight to HAlign and back in refresh, so the items must stay in the enum's
  // order.
  m_align->addItems({QStringLiteral("Esquerda"), QStringLiteral("Centro"), QStringLiteral("Direita"), QStringLiteral("Justificado")});
  m_valign = new QComboBox(this);
  m_valign->setObjectName(QStringLiteral("alinhamento_vertical"));
  // Same rule as above, with VAlign.
  m_valign->addItems({QStringLiteral("Topo"), QStringLiteral("Meio"), QStringLiteral("Base")});
  m_wrap = check("quebra_linha", QStringLiteral("Quebrar linhas"));
  m_frameSides = new QWidget(this);
  auto* sides = new QGridLayout(m_frameSides);
  sides->setContentsMargins(0, 0, 0, 0);
  m_frameLeft = check("moldura_esquerda", QStringLiteral("Esquerda"));
  m_frameTop = check("moldura_topo", QStringLiteral("Topo"));
  m_frameRight = check("moldura_direita", QStringLiteral("Direita"));
  m_frameBottom = check("moldura_base", QStringLiteral("Base"));
  sides->addWidget(m_frameLeft, 0, 0);
  sides->addWidget(m_frameRight, 0, 1);
  sides->addWidget(m_frameTop, 1, 0);
  sides->addWidget(m_frameBottom, 1, 1);
  m_frameWidth = spin("moldura_espessura", 0, 20, 0.1, 2);
  m_lineWidth = spin("espessura", 0, 20, 0.1, 2);
  m_keepAspect = check("manter_proporcao", QStringLiteral("Manter a proporção"));
  m_center = check("centralizar", QStringLiteral("Centralizar"));
  m_x = spin("x", -1000, 5000);
  m_y = spin("y", -1000, 5000);
  // The range admits negative values for lines, whose far end may lie to the left or above.
  // refresh raises the minimum when a box is shown.
  m_width = spin("largura", -5000, 5000);
  m_height = spin("altura", -5000, 5000);

  m_objectForm->addRow(QStringLiteral("Texto"), m_text);
  m_objectForm->addRow(QStringLiteral("Formato"), m_format);
  m_objectForm->addRow(QStringLiteral("Campo"), m_field);
  m_objectForm->addRow(QStringLiteral("Fonte"), m_font);
  m_objectForm->addRow(QStringLiteral("Tamanho"), m_size);
  m_objectForm->addRow(QStringLiteral("Estilo"), styleRow);
  m_objectForm->addRow(QStringLiteral("Alinhamento"), m_align);
  m_objectForm->addRow(QStringLiteral("Vertical"), m_valign);
  m_objectForm->addRow(QString(), m_wrap);
  m_objectForm->addRow(QStringLiteral("Moldura"), m_frameSides);
  m_objectForm->addRow(QStringLiteral("Espessura da moldura"), m_frameWidth);
  m_objectForm->addRow(QStringLiteral("Espessura da linha"), m_lineWidth);
  m_objectForm->addRow(QString(), m_keepAspect);
  m_objectForm->addRow(QString(), m_center);
  m_objectForm->addRow(QStringLiteral("X"), m_x);
  m_objectForm->addRow(QStringLiteral("Y"), m_y);
  m_objectForm->addRow(QStringLiteral("Largura"), m_width);
  m_objectForm->addRow(QStringLiteral("Altura"), m_height);
  m_stack->addWidget(m_objectPage);

  // editingFinished also fires on a plain loss of focus, so the commit methods must themselves
  // find out whether anything changed.
  connect(m_text, &QLineEdit::editingFinished, this, &DesignerProperties::commitText);
  connect(m_format, &QLineEdit::editingFinished, this, &DesignerProperties::commitFormat);
  // activated comes only from the user, not from the index or text set in refresh. Typing ends in
  // the line edit's own signal instead, so both lead to commitField, which ignores a value equal
  // to the one shown.
  connect(m_field, &QComboBox::activated, this, &DesignerProperties::commitField);
  connect(m_field->lineEdit(), &QLineEdit::editingFinished, this, &DesignerProperties::commitField);
  // Setting the font from refresh fires this signal as well; onObjects drops it while m_filling is
  // set.
  connect(m_font, &QFontComboBox::currentFontChanged, this, [this](const QFont& f) {
    // In a mixed selection only the texts take the font. The other handlers for text properties
    // test the kind in the same way.
    onObjects(QStringLiteral("fonte"), [&](ReportObject& o) { if (o.kind == ReportObject::Kind::Text) o.font.family = f.family(); }, PFont);
  });
  connect(m_size, &QDoubleSpinBox::valueChanged, this, [this](double v) {
    onObjects(QStringLiteral("tamanho da fonte"), [&](ReportObject& o) { if (o.kind == ReportObject::Kind::Text) o.font.size = v; }, PSize);
  });
  // One handler serves the three style boxes; the member pointer says which FontSpec flag it
  // writes.
  auto fontFlag = [this](QCheckBox* box, const QString& text, bool FontSpec::*flag, int id) {
    connect(box, &QCheckBox::toggled, this, [this, text, flag, id](bool on) {
      onObjects(text, [&](ReportObject& o) { if (o.kind == ReportObject::Kind::Text) o.font.*flag = on; }, id);
    });
  };
  fontFlag(m_bold, QStringLiteral("negrito"), &FontSpec::bold, PBold);
  fontFlag(m_italic, QStringLiteral("itálico"), &FontSpec::italic, PItalic);
  fontFlag(m_underline, QStringLiteral("sublinhado"), &FontSpec::underline, PUnderline);
  connect(m_align, &QComboBox::activated, this, [this](int i) {
    onObjects(QStringLiteral("alinhamento"), [&](ReportObject& o) { if (o.kind == ReportObject::Kind::Text) o.align = static_cast<HAlign>(i); }, PAlign);
  });
  connect(m_valign, &QComboBox::activated, this, [this](int i) {
    onObjects(QStringLiteral("alinhamento vertical"), [&](ReportObject& o) { if (o.kind == ReportObject::Kind::Text) o.valign = static_cast<VAlign>(i); }, PVAlign);
  });
  connect(m_wrap, &QCheckBox::toggled, this, [this](bool on) {
    onObjects(QStringLiteral("quebra de linhas"), [&](ReportObject& o) { if (o.kind == ReportObject::Kind::Text) o.wordWrap = on; }, PWrap);
  });
  auto frameSide = [this](QCheckBox* box, bool Frame::*side) {
    connect(box, &QCheckBox::toggled, this, [this, side](bool on) {
      // Lines are left out, matching refresh, which hides the frame rows when only lines are
      // chosen.
      onObjects(QStringLiteral("moldura"), [&](ReportObject& o) { if (o.kind != ReportObject::Kind::Line) o.frame.*side = on; }, PFrame);
    });
  };
  frameSide(m_frameLeft, &Frame::left);
  frameSide(m_frameTop, &Frame::top);
  frameSide(m_frameRight, &Frame::right);
  frameSide(m_frameBottom, &Frame::bottom);
  connect(m_frameWidth, &QDoubleSpinBox::valueChanged, this, [this](double v) {
    onObjects(QStringLiteral("espessura da moldura"), [&](ReportObject& o) { o.frame.width = roundMm(v); }, PFrameWidth);
  });
  connect(m_lineWidth, &QDoubleSpinBox::valueChanged, this, [this](double v) {
    // Line width applies to lines and rectangles; the frame width above is a separate value.
    onObjects(QStringLiteral("espessura da linha"), [&](ReportObject& o) {
      if (o.kind == ReportObject::Kind::Line || o.kind == ReportObject::Kind::Rect) o.lineWidth = roundMm(v);
    }, PLineWidth);
  });
  connect(m_keepAspect, &QCheckBox::toggled, this, [this](bool on) {
    onObjects(QStringLiteral("manter a proporção"), [&](ReportObject& o) { if (o.kind == ReportObject::Kind::Picture) o.keepAspect = on; }, PKeepAspect);
  });
  connect(m_center, &QCheckBox::toggled, this, [this](bool on) {
    onObjects(QStringLiteral("centralizar"), [&](ReportObject& o) { if (o.kind == ReportObject::Kind::Picture) o.center = on; }, PCenter);
  });
  // Writes one coordinate or length, picked by member pointer. The change reaches every chosen
  // object, so refresh disables these boxes when several are chosen; otherwise all would get the
  // same position or size.
  auto geometry = [this](QDoubleSpinBox* box, double ReportObject::*value, const QString& text, int id) {
    connect(box, &QDoubleSpinBox::valueChanged, this, [this, value, text, id](double v) {
      onObjects(text, [&](ReportObject& o) {
        // Only the width and height of boxes have a lower limit: 0 becomes 0.1 on a rectangle but
        // stays 0 on a line, where it means horizontal or vertical.
        const bool isBox = o.kind != ReportObject::Kind::Line && (value == &ReportObject::width || value == &ReportObject::height);
        o.*value = roundMm(isBox ? std::max(kMinBoxSize, v) : v);
      }, id);
    });
  };
  geometry(m_x, &ReportObject::x, QStringLiteral("mover"), PX);
  geometry(m_y, &ReportObject::y, QStringLiteral("mover"), PY);
  geometry(m_width, &ReportObject::width, QStringLiteral("redimensionar"), PWidth);
  geometry(m_height, &ReportObject::height, QStringLiteral("redimensionar"), PHeight);

  // ---- bands ----
  m_bandPage = new QWidget(m_stack);
  m_bandForm = new QFormLayout(m_bandPage);
  m_bandKind = new QLabel(this);
  m_bandKind->setObjectName(QStringLiteral("banda_tipo"));
  m_bandHeight = spin("banda_altura", 0, 5000, 1, 1);
  m_bandSource = new QComboBox(this);
  m_bandSource->setObjectName(QStringLiteral("banda_fonte"));
  m_bandSource->setEditable(true);
  m_bandSource->addItems(m_sources);
  m_groupField = new QComboBox(this);
  m_groupField->setObjectName(QStringLiteral("banda_campo_grupo"));
  m_groupField->setEditable(true);
  m_groupField->addItems(m_fields);
  m_repeat = check("banda_repetir", QStringLiteral("Repetir em cada página"));
  m_canGrow = check("banda_pode_crescer", QStringLiteral("Pode crescer"));
  m_newPage = check("banda_nova_pagina", QStringLiteral("Iniciar nova página"));
  m_keepTogether = check("banda_manter_junto", QStringLiteral("Manter junto"));
  m_keepWithData = check("banda_manter_com_dados", QStringLiteral("Manter com os dados"));
  m_firstPage = check("banda_primeira_pagina", QStringLiteral("Imprimir na primeira página"));
  m_lastPage = check("banda_ultima_pagina", QStringLiteral("Imprimir na última página"));
  m_bandForm->addRow(QStringLiteral("Tipo"), m_bandKind);
  m_bandForm->addRow(QStringLiteral("Altura"), m_bandHeight);
  m_bandForm->addRow(QStringLiteral("Fonte de dados"), m_bandSource);
  m_bandForm->addRow(QStringLiteral("Campo do grupo"), m_groupField);
  for (QCheckBox* c : {m_repeat, m_canGrow, m_newPage, m_keepTogether, m_keepWithData, m_firstPage, m_lastPage})
    m_bandForm->addRow(QString(), c);
  m_stack->addWidget(m_bandPage);

  connect(m_bandHeight, &QDoubleSpinBox::valueChanged, this, [this](double v) {
    onBand(QStringLiteral("altura da banda"), [&](Band& b) { b.height = roundMm(v); }, PBandHeight);
  });
  // Paired like the object's field box: activated for a pick from the list, editingFinished for
  // typed text.
  connect(m_bandSource, &QComboBox::activated, this, &DesignerProperties::commitSource);
  connect(m_bandSource->lineEdit(), &QLineEdit::editingFinished, this, &DesignerProperties::commitSource);
  connect(m_groupField, &QComboBox::activated, this, &DesignerProperties::commitGroupField);
  connect(m_groupField->lineEdit(), &QLineEdit::editingFinished, this, &DesignerProperties::commitGroupField);
  // The box itself is captured because its label, in lower case, names the undo step: "Pode
  // crescer" becomes "pode crescer".
  auto bandFlag = [this](QCheckBox* box, bool Band::*flag) {
    connect(box, &QCheckBox::toggled, this, [this, box, flag](bool on) {
      onBand(box->text().toLower(), [&](Band& b) { b.*flag = on; }, PBandFlag);
    });
  };
  bandFlag(m_canGrow, &Band::canGrow);
  bandFlag(m_newPage, &Band::startNewPage);
  bandFlag(m_keepTogether, &Band::keepTogether);
  bandFlag(m_repeat, &Band::repeat);
  bandFlag(m_keepWithData, &Band::keepWithData);
  bandFlag(m_firstPage, &Band::printOnFirstPage);
  bandFlag(m_lastPage, &Band::printOnLastPage);

  // ---- page ----
  m_pagePage = new QWidget(m_stack);
  auto* pageForm = new QFormLayout(m_pagePage);
  m_title = new QLineEdit(this);
  m_title->setObjectName(QStringLiteral("titulo"));
  m_paper = new QComboBox(this);
  m_paper->setObjectName(QStringLiteral("papel"));
  for (const Paper& p : kPapers) m_paper->addItem(QString::fromUtf8(p.name));
  // Must stay last: refresh selects it by the index just past the known papers.
  m_paper->addItem(QStringLiteral("Personalizado"));
  m_pageWidth = spin("pagina_largura", 10, 5000, 1, 1);
  m_pageHeight = spin("pagina_altura", 10, 5000, 1, 1);
  m_orientation = new QComboBox(this);
  m_orientation->setObjectName(QStringLiteral("orientacao"));
  m_orientation->addItems({QStringLiteral("Retrato"), QStringLiteral("Paisagem")});
  m_marginLeft = spin("margem_esquerda", 0, 1000, 1, 1);
  m_marginTop = spin("margem_superior", 0, 1000, 1, 1);
  m_marginRight = spin("margem_direita", 0, 1000, 1, 1);
  m_marginBottom = spin("margem_inferior", 0, 1000, 1, 1);
  pageForm->addRow(QStringLiteral("Título"), m_title);
  pageForm->addRow(QStringLiteral("Papel"), m_paper);
  pageForm->addRow(QStringLiteral("Largura"), m_pageWidth);
  pageForm->addRow(QStringLiteral("Altura"), m_pageHeight);
  pageForm->addRow(QStringLiteral("Orientação"), m_orientation);
  pageForm->addRow(QStringLiteral("Margem esquerda"), m_marginLeft);
  pageForm->addRow(QStringLiteral("Margem superior"), m_marginTop);
  pageForm->addRow(QStringLiteral("Margem direita"), m_marginRight);
  pageForm->addRow(QStringLiteral("Margem inferior"), m_marginBottom);
  m_stack->addWidget(m_pagePage);

  connect(m_title, &QLineEdit::editingFinished, this, &DesignerProperties::commitTitle);
  connect(m_paper, &QComboBox::activated, this, [this](int i) {
    // The custom entry has no size of its own, so choosing it changes nothing; the width and
    // height boxes set such a size.
    if (i < 0 || i >= static_cast<int>(std::size(kPapers))) return;
    const Paper& p = kPapers[i];
    // Only the portrait size is replaced. The orientation stays, so a landscape page remains
    // landscape on the new paper.
    onPage(QStringLiteral("papel"), [&](Template& t) {
      t.page.width = p.width;
      t.page.height = p.height;
    }, PPaper);
  });
  // The boxes show the page as it lies; the template keeps its portrait size.
  connect(m_pageWidth, &QDoubleSpinBox::valueChanged, this, [this](double v) {
    // On a landscape A4 page this box shows 297; entering 300 changes page.height from 297 to 300
    // and leaves page.width at 210.
    onPage(QStringLiteral("tamanho da página"), [&](Template& t) { (t.page.landscape ? t.page.height : t.page.width) = roundMm(v); }, PPageSize);
  });
  connect(m_pageHeight, &QDoubleSpinBox::valueChanged, this, [this](double v) {
    onPage(QStringLiteral("tamanho da página"), [&](Template& t) { (t.page.landscape ? t.page.width : t.page.height) = roundMm(v); }, PPageSize);
  });
  connect(m_orientation, &QComboBox::activated, this, [this](int i) {
    // Index 1 is landscape, the second item added above; refresh uses the same numbering.
    onPage(QStringLiteral("orientação"), [&](Template& t) { t.page.landscape = i == 1; }, POrientation);
  });
  auto margin = [this](QDoubleSpinBox* box, double Margins::*side) {
    connect(box, &QDoubleSpinBox::valueChanged, this, [this, side](double v) {
      onPage(QStringLiteral("margens"), [&](Template& t) { t.page.margins.*side = roundMm(v); }, PMargin);
    });
  };
  margin(m_marginLeft, &Margins::left);
  margin(m_marginTop, &Margins::top);
  margin(m_marginRight, &Margins::right);
  margin(m_marginBottom, &Margins::bottom);
}

QString DesignerProperties::heading() const { return m_heading->text(); }

// In a mixed selection a text takes precedence over a picture. With only lines or rectangles
// chosen the focus stays where it is.
void DesignerProperties::focusText() {
  const Template& t = m_doc.templ();
  const Selection& s = m_doc.selection();
  if (s.objects.empty()) return;
  if (hasKind(t, s, ReportObject::Kind::Text)) {
    m_text->setFocus(Qt::OtherFocusReason);
    m_text->selectAll();
  } else if (hasKind(t, s, ReportObject::Kind::Picture)) {
    m_field->setFocus(Qt::OtherFocusReason);
    m_field->lineEdit()->selectAll();
  }
}

// Brings input that is still being typed into the document. Call it before relying on the template
// while a field may still have the focus.
void DesignerProperties::commitPending() {
  // A box with keyboard tracking off holds back a half-typed number. interpretText parses it and
  // fires valueChanged, which runs the normal edit.
  for (QDoubleSpinBox* s : m_spins)
    if (s->isVisible() && s->hasFocus()) s->interpretText();
  // Each of these returns early when its value is unchanged, so they can all be called whatever
  // page is showing.
  commitText();
  commitFormat();
  commitField();
  commitGroupField();
  commitSource();
  commitTitle();
}

// Applies one change to all chosen objects inside a single document edit, so they form one step
// together. The callback decides by kind which objects it touches.
void DesignerProperties::onObjects(const QString& text, const std::function<void(ReportObject&)>& change, int mergeId) {
  if (m_filling) return;
  m_doc.edit(text, [&](Template& t, Selection& s) {
    for (const ObjectRef& r : s.objects)
      if (isValid(t, r)) change(objectAt(t, r));
  }, mergeId);
}

void DesignerProperties::onBand(const QString& text, const std::function<void(Band&)>& change, int mergeId) {
  if (m_filling) return;
  // The index is checked against the current template beforehand, because the edit below uses it
  // unchecked.
  const int band = m_doc.selection().band;
  if (band < 0 || band >= static_cast<int>(m_doc.templ().bands.size())) return;
  m_doc.edit(text, [&](Template& t, Selection&) { change(t.bands[static_cast<size_t>(band)]); }, mergeId);
}

void DesignerProperties::onPage(const QString& text, const std::function<void(Template&)>& change, int mergeId) {
  if (m_filling) return;
  // The change is tried on a copy, so a refused one never reaches the document.
  Template after = m_doc.templ();
  change(after);
  // At least 5 mm must remain between the margins both ways. A page 210 wide with side margins of
  // 100 and 106 keeps only 4 and is refused.
  if (contentWidth(after) < 5 || after.page.pageHeight() - after.page.margins.top - after.page.margins.bottom < 5) {
    ui::error(QStringLiteral("Página"), QStringLiteral("As margens não deixam espaço na página."));
    // The control still shows the refused value; this puts the document's value back.
    refresh();
    return;
  }
  // The selection is passed on unchanged, since page properties do not move any object to another
  // index.
  m_doc.apply(text, std::move(after), m_doc.selection(), mergeId);
}

void DesignerProperties::commitText() {
  if (m_filling || !m_text->isEnabled() || m_doc.selection().objects.empty()) return;
  // The field shows the first chosen text only. Without this test, passing through it with several
  // texts chosen would overwrite the others with that text.
  if (m_text->text() == m_text->property("shown").toString()) return;
  // Copied first, because refresh rewrites the field when the document reports the change.
  const QString value = m_text->text();
  onObjects(QStringLiteral("texto"), [&](ReportObject& o) { if (o.kind == ReportObject::Kind::Text) o.text = value; });
}

void DesignerProperties::commitFormat() {
  if (m_filling || !m_format->isEnabled() || m_doc.selection().objects.empty()) return;
  if (m_format->text() == m_format->property("shown").toString()) return;
  const QString value = m_format->text();
  onObjects(QStringLiteral("formato"), [&](ReportObject& o) {
    // Each text keeps its own expression and only the format is replaced, so one format can be
    // given to several different fields. Texts without an expression stay as they are.
    if (o.kind == ReportObject::Kind::Text) o.text = withExpressionFormat(o.text, value);
  });
}

void DesignerProperties::commitField() {
  if (m_filling || !m_field->isEnabled() || m_doc.selection().objects.empty()) return;
  const QString value = m_field->currentText().trimmed();
  // Has to come before the name check: with no picture chosen the box and the shown value are both
  // empty, and the check would complain about a field nobody edited.
  if (value == m_field->property("shown").toString()) return;
  if (!isUsableFieldName(value)) {
    ui::error(QStringLiteral("Campo"), QStringLiteral("Informe o nome de um campo, sem colchetes nem barra vertical."));
    // Restores the last accepted name in the box.
    refresh();
    return;
  }
  onObjects(QStringLiteral("campo"), [&](ReportObject& o) { if (o.kind == ReportObject::Kind::Picture) o.field = value; });
}

void DesignerProperties::commitGroupField() {
  // A selection can hold objects and a band at once, as after insertObjects. The panel then shows
  // the objects, so band fields must not be committed.
  if (m_filling || !m_groupField->isEnabled() || m_doc.selection().band < 0 || !m_doc.selection().objects.empty()) return;
  const QString value = m_groupField->currentText().trimmed();
  // For a band without a group both values are normally empty, and returning here avoids the error
  // below.
  if (value == m_groupField->property("shown").toString()) return;
  if (!isUsableFieldName(value)) {
    ui::error(QStringLiteral("Campo do grupo"), QStringLiteral("Informe o campo que forma o grupo."));
    refresh();
    return;
  }
  onBand(QStringLiteral("campo do grupo"), [&](Band& b) { b.groupField = value; });
}

// Unlike the group field, the name is not checked, so the data source may be cleared.
void DesignerProperties::commitSource() {
  if (m_filling || !m_bandSource->isEnabled() || m_doc.selection().band < 0 || !m_doc.selection().objects.empty()) return;
  const QString value = m_bandSource->currentText().trimmed();
  if (value == m_bandSource->property("shown").toString()) return;
  onBand(QStringLiteral("fonte de dados"), [&](Band& b) { b.dataSource = value; });
}

void DesignerProperties::commitTitle() {
  if (m_filling || m_title->text() == m_doc.templ().title) return;
  const QString value = m_title->text();
  onPage(QStringLiteral("título"), [&](Template& t) { t.title = value; });
}

// Fills the one page that fits the selection: objects come first, then a band, then the page
// setup. The two other pages keep their old contents.
void DesignerProperties::refresh() {
  const Template& t = m_doc.templ();
  const Selection& s = m_doc.selection();
  // From here to the end, signals fired by the setters must not become edits. An early return in
  // between would leave the panel ignoring the user.
  m_filling = true;
  // setValue clamps to the box's range and rounds to its decimals. That affects the display only,
  // as the resulting signal is ignored while filling.
  auto setSpin = [](QDoubleSpinBox* box, double v) { box->setValue(v); };
  // Records what a field was given, for the commit methods to compare with.
  auto setShown = [](QWidget* w, const QString& text) { w->setProperty("shown", text); };

  if (!s.objects.empty()) {
    // Read without a check, as in firstOf below, so the document's selection must hold only valid
    // references when its signals arrive.
    const ReportObject& o = objectAt(t, s.objects.front());
    const bool many = s.objects.size() > 1;
    const bool text = hasKind(t, s, ReportObject::Kind::Text);
    const bool picture = hasKind(t, s, ReportObject::Kind::Picture);
    const bool line = hasKind(t, s, ReportObject::Kind::Line);
    const bool rect = hasKind(t, s, ReportObject::Kind::Rect);
    m_heading->setText(many ? QStringLiteral("%1 objetos").arg(s.objects.size()) : objectKindTitle(o.kind));
    m_stack->setCurrentWidget(m_objectPage);

    // The first chosen object of a kind shows the values of that kind.
    auto firstOf = [&](ReportObject::Kind kind) -> const ReportObject& {
      for (const ObjectRef& r : s.objects)
        if (objectAt(t, r).kind == kind) return objectAt(t, r);
      // With no object of that kind the first chosen one stands in. Its values then land in rows
      // that are hidden further down.
      return o;
    };
    const ReportObject& tx = firstOf(ReportObject::Kind::Text);
    m_text->setText(text ? tx.text : QString());
    // Shows the start of a long text rather than its end.
    m_text->setCursorPosition(0);
    // Read back from the control instead of the object, so that commitText compares two texts that
    // went through the same field.
    setShown(m_text, m_text->text());
    bool hasExpression = false;
    const QString format = expressionFormat(tx.text, &hasExpression);
    m_format->setText(text ? format : QString());
    // Without an expression there is nowhere to put a format; withExpressionFormat would return
    // the text unchanged.
    m_format->setEnabled(text && hasExpression);
    setShown(m_format, m_format->text());
    m_font->setCurrentFont(QFont(tx.font.family));
    setSpin(m_size, tx.font.size);
    m_bold->setChecked(tx.font.bold);
    m_italic->setChecked(tx.font.italic);
    m_underline->setChecked(tx.font.underline);
    m_align->setCurrentIndex(static_cast<int>(tx.align));
    m_valign->setCurrentIndex(static_cast<int>(tx.valign));
    m_wrap->setChecked(tx.wordWrap);
    const ReportObject& pic = firstOf(ReportObject::Kind::Picture);
    m_field->setCurrentText(picture ? pic.field : QString());
    setShown(m_field, m_field->currentText());
    m_keepAspect->setChecked(pic.keepAspect);
    m_center->setChecked(pic.center);
    // If the first chosen object is a line, the frame values come from the first text, else
    // picture, else rectangle in the selection. With a line and then a picture chosen, the
    // picture's frame is shown.
    const ReportObject& framed = o.kind == ReportObject::Kind::Line && (text || picture || rect)
                                     ? firstOf(text ? ReportObject::Kind::Text : picture ? ReportObject::Kind::Picture : ReportObject::Kind::Rect)
                                     : o;
    m_frameLeft->setChecked(framed.frame.left);
    m_frameTop->setChecked(framed.frame.top);
    m_frameRight->setChecked(framed.frame.right);
    m_frameBottom->setChecked(framed.frame.bottom);
    setSpin(m_frameWidth, framed.frame.width);
    // When lines and rectangles are chosen together, the first line's width is shown, though an
    // edit changes both kinds.
    setSpin(m_lineWidth, firstOf(line ? ReportObject::Kind::Line : ReportObject::Kind::Rect).lineWidth);
    setSpin(m_x, o.x);
    setSpin(m_y, o.y);

    m_objectForm->setRowVisible(m_text, text);
    m_objectForm->setRowVisible(m_format, text);
    m_objectForm->setRowVisible(m_field, picture);
    m_objectForm->setRowVisible(m_font, text);
    m_objectForm->setRowVisible(m_size, text);
    // The form row holds the widget around the three style boxes, not the boxes themselves, so the
    // row is found through their parent.
    m_objectForm->setRowVisible(m_bold->parentWidget(), text);
    m_objectForm->setRowVisible(m_align, text);
    m_objectForm->setRowVisible(m_valign, text);
    m_objectForm->setRowVisible(m_wrap, text);
    m_objectForm->setRowVisible(m_frameSides, text || picture || rect);
    m_objectForm->setRowVisible(m_frameWidth, text || picture || rect);
    m_objectForm->setRowVisible(m_lineWidth, line || rect);
    m_objectForm->setRowVisible(m_keepAspect, picture);
    m_objectForm->setRowVisible(m_center, picture);
    // Position and size show the first object's values and can be edited only for a single one.
    for (QDoubleSpinBox* g : {m_x, m_y, m_width, m_height}) g->setEnabled(!many);
    const bool isLine = o.kind == ReportObject::Kind::Line;
    // The minimum must change before the values are set. If a box was shown last, its minimum of
    // 0.1 would otherwise turn a line's width of -20 into 0.1.
    m_width->setMinimum(isLine ? -5000 : kMinBoxSize);
    m_height->setMinimum(isLine ? -5000 : kMinBoxSize);
    setSpin(m_width, o.width);
    setSpin(m_height, o.height);
  } else if (s.band >= 0 && s.band < static_cast<int>(t.bands.size())) {
    const Band& b = t.bands[static_cast<size_t>(s.band)];
    m_heading->setText(QStringLiteral("Banda: %1").arg(bandKindTitle(b.kind)));
    m_stack->setCurrentWidget(m_bandPage);
    m_bandKind->setText(bandKindTitle(b.kind));
    setSpin(m_bandHeight, b.height);
    m_bandSource->setCurrentText(b.dataSource);
    // Recorded for every kind of band, even where the row is hidden, so commitSource finds no
    // change there.
    setShown(m_bandSource, b.dataSource);
    m_groupField->setCurrentText(b.groupField);
    setShown(m_groupField, b.groupField);
    m_repeat->setChecked(b.repeat);
    m_canGrow->setChecked(b.canGrow);
    m_newPage->setChecked(b.startNewPage);
    m_keepTogether->setChecked(b.keepTogether);
    m_keepWithData->setChecked(b.keepWithData);
    m_firstPage->setChecked(b.printOnFirstPage);
    m_lastPage->setChecked(b.printOnLastPage);
    // The rows depend on the band kind: the data source belongs to the data band, the group field
    // to both group bands, and repeating and keeping with the data to the group header alone.
    const bool group = b.kind == BandKind::GroupHeader || b.kind == BandKind::GroupFooter;
    const bool pageBand = b.kind == BandKind::PageHeader || b.kind == BandKind::PageFooter;
    m_bandForm->setRowVisible(m_bandSource, b.kind == BandKind::MasterData);
    m_bandForm->setRowVisible(m_groupField, group);
    m_bandForm->setRowVisible(m_keepWithData, b.kind == BandKind::GroupHeader);
    m_bandForm->setRowVisible(m_repeat, b.kind == BandKind::GroupHeader);
    m_bandForm->setRowVisible(m_firstPage, pageBand);
    // Offered for the page footer only, while the first-page option covers header and footer.
    m_bandForm->setRowVisible(m_lastPage, b.kind == BandKind::PageFooter);
  } else {
    m_heading->setText(QStringLiteral("Página"));
    m_stack->setCurrentWidget(m_pagePage);
    m_title->setText(t.title);
    const PageSetup& p = t.page;
    // Starts at the custom entry, which remains if no known paper matches.
    int paper = static_cast<int>(std::size(kPapers));
    // Both sides must agree within 0.05 mm, so 210.04 by 297 still counts as A4. Portrait sizes
    // are compared, so turning the page does not change the paper shown.
    for (int i = 0; i < static_cast<int>(std::size(kPapers)); ++i)
      if (std::abs(kPapers[i].width - p.width) < 0.05 && std::abs(kPapers[i].height - p.height) < 0.05) paper = i;
    m_paper->setCurrentIndex(paper);
    // These are the sizes as the page lies, unlike the stored portrait pair compared above.
    setSpin(m_pageWidth, p.pageWidth());
    setSpin(m_pageHeight, p.pageHeight());
    m_orientation->setCurrentIndex(p.landscape ? 1 : 0);
    setSpin(m_marginLeft, p.margins.left);
    setSpin(m_marginTop, p.margins.top);
    setSpin(m_marginRight, p.margins.right);
    setSpin(m_marginBottom, p.margins.bottom);
  }
  m_filling = false;
}

}  // namespace velorin::report
