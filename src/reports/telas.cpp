/*
 * Builds the layout pieces and list helpers the report screens share. A screen puts its search row
 * together from the captioned boxes, fills its lists by reopening their datasets on a statement,
 * and reads the user's choice back as an optional key. Nothing here keeps state between calls.
 */
#include "reports/telas.h"

#include "platform/db/dataset.h"
#include "platform/ui/datebox.h"
#include "platform/ui/lookupcombo.h"
#include "platform/ui/window.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QVBoxLayout>

namespace velorin::reports {

// The label has no parent yet: it gets one, with the layout, when the caller adds the result to a
// widget's layout.
QVBoxLayout* comRotulo(const QString& texto, QWidget* campo) {
  auto* v = new QVBoxLayout;
  v->setSpacing(2);
  auto* l = new QLabel(texto);
  l->setBuddy(campo);
  v->addWidget(l);
  v->addWidget(campo);
  return v;
}

ui::DateBox* campoData(QWidget* parent, const QString& nome) {
  auto* d = new ui::DateBox(parent);
  d->setObjectName(nome);
  d->setFixedWidth(112);
  return d;
}

void AdicionaPeriodo(QHBoxLayout* linha, QWidget* parent, ui::DateBox*& inicial, ui::DateBox*& final,
                     const QString& nomeFinal) {
  auto* lbPeriodo = new QLabel(QStringLiteral("Período"), parent);
  lbPeriodo->setFont(ui::arialFont(17));
  ui::setColour(lbPeriodo, QPalette::WindowText, Qt::blue);
  linha->addWidget(lbPeriodo);
  inicial = campoData(parent, QStringLiteral("DataInicial"));
  final = campoData(parent, nomeFinal);
  linha->addLayout(comRotulo(QStringLiteral("Data Inicial"), inicial));
  linha->addLayout(comRotulo(QStringLiteral("Data Final"), final));
}

void AdicionaAoPe(QHBoxLayout* linha, QWidget* campo) {
  auto* v = new QVBoxLayout;
  v->addStretch(1);
  v->addWidget(campo);
  linha->addLayout(v);
}

std::optional<int> chaveEscolhida(const ui::LookupCombo* combo) {
  const QVariant v = combo->key();
  if (!v.isValid() || v.isNull()) return std::nullopt;
  return v.toInt();
}

void abre(db::Dataset& lista, const QString& sql) {
  lista.close();
  lista.setSql(sql);
  lista.open();
}

void titulosCabendo(QHeaderView* titulos) {
  QFont f = ui::arialNarrowFont(13, false);
  titulos->setFont(f);
  const auto cabem = [titulos] {
    for (int c = 0; c < titulos->count(); ++c)
      if (titulos->sectionSizeHint(c) > titulos->sectionSize(c)) return false;
    return true;
  };
  // Drops one pixel at a time from 13 until each section's hint is within its width, so the
  // columns need their widths before the call. At 8 it stops, even if a title is still cut.
  while (!cabem() && f.pixelSize() > 8) {
    f.setPixelSize(f.pixelSize() - 1);
    titulos->setFont(f);
  }
}

}  // namespace velorin::reports
