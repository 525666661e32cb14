// The photo's buttons of the tab "Dados Login".
#include "platform/db/dataset.h"
#include "platform/desktop/download.h"
#include "platform/desktop/filetransfer.h"
#include "platform/image/photo.h"
#include "platform/ui/prompts.h"
#include "staff/UservidorDados.h"
#include "staff/UservidorDocsRegras.h"
#include "staff/UservidorLogin.h"

#include <QFileInfo>
#include <QLocale>

namespace velorin::staff {

namespace {

const QString kFoto = QStringLiteral("imagem");

// Puts the record into editing, or starts a new row on the empty result; false while nothing
// is loaded, when there is no record to take a photo.
bool EditaRegistro(db::Dataset& ds) {
  if (!ds.isOpen()) return false;
  if (!ds.isEditing()) {
    if (ds.currentRow() >= 0) ds.edit();
    else ds.insert();
  }
  return true;
}

// Why a picture file cannot be the photo; an empty text when it can.
QString MotivoRecusaFoto(const QString& arquivo, QByteArrayView conteudo) {
  const QString nome = QFileInfo(arquivo).fileName();
  const image::JpegCheckResult r = image::checkJpegPicture(conteudo);
  switch (r.problem) {
    case image::JpegCheck::Ok:
      return {};
    case image::JpegCheck::NotJpeg:
      return QStringLiteral("O arquivo %1 não é uma imagem JPEG.").arg(nome);
    case image::JpegCheck::Truncated:
      return QStringLiteral("A imagem %1 está incompleta ou danificada.").arg(nome);
    case image::JpegCheck::TooLarge: {
      const QLocale br(QLocale::Portuguese, QLocale::Brazil);
      return QStringLiteral("A imagem %1 é grande demais: %2 × %3 pixels; uma foto pode ter até %4 milhões de pixels.")
          .arg(nome, br.toString(r.size.width()), br.toString(r.size.height()),
               br.toString(image::maxPhotoPixels() / 1000000));
    }
    case image::JpegCheck::Undecodable:
      break;
  }
  return QStringLiteral("Não foi possível ler a imagem %1.").arg(nome);
}

}  // namespace

void TAbaLogin::btCarregarImagemClick() {
  db::Dataset& ds = *m_dados.sqlServidores;
  if (!EditaRegistro(ds)) return;
  const QString arquivo =
      ui::openFileName(QStringLiteral("Carregar Emagem"), {}, FiltroDialogo(QStringLiteral("Files | *.jpg;*.Jpeg")));
  if (arquivo.isEmpty()) return;
  const std::optional<QByteArray> conteudo = desktop::readWholeFile(arquivo);
  // Refused through the general error report; the photo stays as it was.
  if (const QString motivo = MotivoRecusaFoto(arquivo, *conteudo); !motivo.isEmpty()) throw desktop::FileError(motivo);
  ds.setValue(kFoto, image::encodePhoto(*conteudo));
}

void TAbaLogin::btExcluirImagemClick() {
  db::Dataset& ds = *m_dados.sqlServidores;
  if (!EditaRegistro(ds)) return;
  ds.setValue(kFoto, QVariant(QMetaType(QMetaType::QByteArray)));
}

}  // namespace velorin::staff
