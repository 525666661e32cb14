#pragma once

#include "platform/report/designer/designerdocument.h"

#include <QStringList>
#include <QWidget>

#include <functional>
#include <vector>

class QCheckBox;
class QComboBox;
class QDoubleSpinBox;
class QFontComboBox;
class QFormLayout;
class QLabel;
class QLineEdit;
class QStackedWidget;

namespace velorin::report {

// The property panel of the designer: what the chosen objects show and how, or the chosen
// band's height and flags, or, with nothing chosen, the page's size, orientation and margins.
// Every change is one undo step of the document; texts apply when the box is left or Enter
// is pressed, or when commitPending() runs.
class DesignerProperties : public QWidget {
  Q_OBJECT
 public:
  DesignerProperties(DesignerDocument& doc, QStringList fields, QStringList sources, QWidget* parent = nullptr);

  // What the panel is showing: "Texto", "3 objetos", "Banda: Dados", "Página"...
  QString heading() const;
  // Puts the cursor in the text of a text object, or the field of a picture.
  void focusText();
  // Applies what is typed in a box that was not left yet.
  void commitPending();

 private:
  void build();
  void refresh();
  QDoubleSpinBox* spin(const char* name, double min, double max, double step = 0.1, int decimals = 2,
                       const QString& suffix = QStringLiteral(" mm"));
  QCheckBox* check(const char* name, const QString& text);
  void onObjects(const QString& text, const std::function<void(ReportObject&)>& change, int mergeId = DesignerDocument::NoMerge);
  void onBand(const QString& text, const std::function<void(Band&)>& change, int mergeId = DesignerDocument::NoMerge);
  void onPage(const QString& text, const std::function<void(Template&)>& change, int mergeId = DesignerDocument::NoMerge);
  void commitText();
  void commitFormat();
  void commitField();
  void commitGroupField();
  void commitSource();
  void commitTitle();

  DesignerDocument& m_doc;
  QStringList m_fields, m_sources;
  bool m_filling = false;

  QLabel* m_heading = nullptr;
  QStackedWidget* m_stack = nullptr;
  QWidget* m_objectPage = nullptr;
  QWidget* m_bandPage = nullptr;
  QWidget* m_pagePage = nullptr;
  QFormLayout* m_objectForm = nullptr;
  QFormLayout* m_bandForm = nullptr;

  // Objects.
  QLineEdit* m_text = nullptr;
  QLineEdit* m_format = nullptr;
  QComboBox* m_field = nullptr;
  QFontComboBox* m_font = nullptr;
  QDoubleSpinBox* m_size = nullptr;
  QCheckBox* m_bold = nullptr;
  QCheckBox* m_italic = nullptr;
  QCheckBox* m_underline = nullptr;
  QComboBox* m_align = nullptr;
  QComboBox* m_valign = nullptr;
  QCheckBox* m_wrap = nullptr;
  QWidget* m_frameSides = nullptr;
  QCheckBox* m_frameLeft = nullptr;
  QCheckBox* m_frameTop = nullptr;
  QCheckBox* m_frameRight = nullptr;
  QCheckBox* m_frameBottom = nullptr;
  QDoubleSpinBox* m_frameWidth = nullptr;
  QDoubleSpinBox* m_lineWidth = nullptr;
  QCheckBox* m_keepAspect = nullptr;
  QCheckBox* m_center = nullptr;
  QDoubleSpinBox* m_x = nullptr;
  QDoubleSpinBox* m_y = nullptr;
  QDoubleSpinBox* m_width = nullptr;
  QDoubleSpinBox* m_height = nullptr;

  // Bands.
  QLabel* m_bandKind = nullptr;
  QDoubleSpinBox* m_bandHeight = nullptr;
  QComboBox* m_bandSource = nullptr;
  QComboBox* m_groupField = nullptr;
  QCheckBox* m_repeat = nullptr;
  QCheckBox* m_canGrow = nullptr;
  QCheckBox* m_newPage = nullptr;
  QCheckBox* m_keepTogether = nullptr;
  QCheckBox* m_keepWithData = nullptr;
  QCheckBox* m_firstPage = nullptr;
  QCheckBox* m_lastPage = nullptr;

  // Page.
  QLineEdit* m_title = nullptr;
  QComboBox* m_paper = nullptr;
  QDoubleSpinBox* m_pageWidth = nullptr;
  QDoubleSpinBox* m_pageHeight = nullptr;
  QComboBox* m_orientation = nullptr;
  QDoubleSpinBox* m_marginLeft = nullptr;
  QDoubleSpinBox* m_marginTop = nullptr;
  QDoubleSpinBox* m_marginRight = nullptr;
  QDoubleSpinBox* m_marginBottom = nullptr;

  std::vector<QDoubleSpinBox*> m_spins;
};

}  // namespace velorin::report
