/*
 * Icon functions paint at a fixed resolution of their own, while the pixmap functions paint to the
 * size they are given, so a resized area needs a new call.
 */
#pragma once

#include <QIcon>
#include <QPixmap>
#include <QSize>

// The main window's pictures, drawn at run time.
namespace velorin::shell::figuras {

QIcon Servidor();
QIcon Secretaria();
QIcon Setor();
QIcon Cargo();
QIcon TipoDoc();
QIcon RelServidores();
QIcon Aniversariantes();
QIcon Secretarias();
QIcon Auditoria();
QIcon Suporte();
QIcon Menu();
QIcon TrocarUsuario();
QPixmap Rede(const QSize& tamanho);

QPixmap FundoSuperior(const QSize& tamanho);
QPixmap FundoPaginas(const QSize& tamanho);
QPixmap FundoInferior(const QSize& tamanho);

}  // namespace velorin::shell::figuras
