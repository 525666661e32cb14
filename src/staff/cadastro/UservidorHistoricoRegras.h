#pragma once

#include "staff/UservidorDadosRegras.h"

#include <QString>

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

}  // namespace velorin::staff
