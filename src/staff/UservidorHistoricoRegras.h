#pragma once

#include "staff/UservidorDadosRegras.h"

#include <QFont>
#include <QRect>
#include <QString>
#include <QStringList>

class QPainter;

namespace velorin::staff {

// The notes of one servant, in the database's order, and the name of the parameter that takes
// the servant's code.
TSqlCarga SqlHistorico();

// The mode label of the note panel: what closing the panel will do.
inline const QString ModoNotaNovo = QStringLiteral("Novo");
inline const QString ModoNotaEditar = QStringLiteral("Editar");
inline const QString ModoNotaVisualizando = QStringLiteral("Visualizando Texto");

// What "X" on the note panel writes: a new note, the selected note's new text, or nothing (a
// note only shown, an empty text box, no mode).
enum class TGravacaoNota { Nada, Insere, Altera };
TGravacaoNota GravacaoAoFechar(const QString& modo, const QString& texto);

// A note in its list cell: the text broken into lines at word boundaries to the width of `area`
// and cut at its edges, the last 2 pixels of `area` left clear. Draws with the painter's font
// and pen; lays out only the lines that can show.
inline constexpr int kFolgaNota = 2;
void DesenhaNota(QPainter& painter, const QRect& area, const QString& texto);
// The lines DesenhaNota shows of a text in a cell of that size, with that font.
QStringList LinhasDaNota(const QString& texto, const QFont& fonte, const QSize& area);

}  // namespace velorin::staff
