// The photo of "Dados Login": a JPEG loaded and stored with the next save in the layout the login
// window reads, the files refused with the photo left as it was, removing it, and a screen closed
// unsaved.
#include "staff/dialogos.h"
#include "staff/servidor_fixture.h"

#include "access/Ulogin.h"
#include "platform/image/photo.h"
#include "platform/ui/fieldform.h"
#include "platform/ui/pictureframe.h"
#include "staff/cadastro/UservidorLogin.h"
#include "support/files.h"
#include "support/widget_input.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QImageWriter>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRandomGenerator>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>

namespace {

using namespace velorin;
using Kind = test::RecordedPrompt::Kind;

// Quality 90 makes JPEG lossy, which is why the tests judge colours by range instead of exact
// value.
QByteArray imagem(const QImage& img, const char* formato) {
  QByteArray bytes;
  QBuffer b(&bytes);
  b.open(QIODevice::WriteOnly);
  img.save(&b, formato, 90);
  return bytes;
}

QByteArray jpegDe(const QColor& cor, QSize tamanho = QSize(60, 80)) {
  QImage img(tamanho, QImage::Format_RGB32);
  img.fill(cor);
  return imagem(img, "JPEG");
}

// A photo with detail all over it, so that a cut one lacks a good part of its data.
QByteArray jpegRuidoso() {
  // The fixed seed gives the same picture on each run. Noise barely compresses, so most of the
  // file is picture data and a cut at six tenths falls inside it; a plain colour would be mostly
  // header.
  QImage img(300, 300, QImage::Format_RGB32);
  QRandomGenerator gerador(3);
  for (int y = 0; y < img.height(); ++y)
    for (int x = 0; x < img.width(); ++x) img.setPixel(x, y, gerador.generate());
  return imagem(img, "JPEG");
}

// A small JPEG whose frame header declares 30,000 × 30,000 pixels.
QByteArray bombaDeDescompressao(int lado = 30000) {
  QByteArray b = jpegDe(Qt::green, QSize(16, 16));
  // FF C0 opens the baseline frame header: two marker bytes, two of length, one of precision, then
  // the height at offset 5 and the width at 7.
  const qsizetype sof = b.indexOf("\xFF\xC0");
  // An empty result becomes a failed ASSERT in RecusaFoto, so a missing header is not taken for a
  // refusal.
  if (sof < 0) return {};
  for (qsizetype at : {sof + 5, sof + 7}) {
    // JPEG stores numbers with the high byte first: 30,000 is 0x7530, so 0x75 goes before 0x30.
    b[at] = char(lado >> 8);
    b[at + 1] = char(lado & 0xFF);
  }
  return b;
}

// A photo as a camera writes it: a segment after the start holds a thumbnail, a JPEG file of its
// own with its own end marker.
QByteArray comMiniatura(QByteArray jpeg) {
  // The explicit 6 keeps the two zero bytes, at which a plain C string would end.
  const QByteArray app1 = QByteArray("Exif\0\0", 6) + jpegDe(Qt::green, QSize(8, 8));
  // The length of a JPEG segment counts its own two length bytes but not the marker, hence the 2.
  // It has to fit in 16 bits, which the 8 × 8 thumbnail leaves ample room for.
  const qsizetype n = app1.size() + 2;
  // Offset 2 lies right behind the two-byte start marker, so the new segment comes before all
  // others.
  jpeg.insert(2, QByteArray("\xFF\xE1", 2) + char(n >> 8) + char(n & 0xFF) + app1);
  return jpeg;
}

bool vermelho(const QColor& c) { return c.red() > 200 && c.green() < 60 && c.blue() < 60; }
bool azul(const QColor& c) { return c.blue() > 200 && c.red() < 60 && c.green() < 60; }

class Foto : public test::ServidorTest {
 protected:
  void SetUp() override {
    ServidorTest::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    conceder();
    abrir();
  }
  staff::TAbaLogin* aba() const { return cad()->TabLogin; }
  ui::PictureBinding* moldura() const { return aba()->Campos->binding<ui::PictureBinding>(QStringLiteral("imagem")); }
  // The colour in the middle of the frame, once the photo shown is decoded.
  QColor centro() const {
    // Decoding can go on after the load returns, so without this wait the pixel could still be
    // that of an earlier picture or of none.
    if (moldura()->isDecoding()) {
      QSignalSpy mudou(moldura(), &ui::PictureBinding::pictureChanged);
      EXPECT_TRUE(mudou.wait(10000));
    }
    // An empty frame gives an invalid QColor: vermelho and azul are both false for it, and isValid
    // tells it apart.
    const QImage& img = aba()->DBImage->image();
    return img.isNull() ? QColor() : img.pixelColor(img.width() / 2, img.height() / 2);
  }
  QString arquivo(const QString& nome, const QByteArray& conteudo) {
    const QString caminho = pasta.filePath(nome);
    EXPECT_TRUE(test::writeFile(caminho, conteudo));
    return caminho;
  }
  QByteArray fotoGravada(int codigo) {
    return scalar(QStringLiteral("select imagem from servidores where codigo=:c"), {{QStringLiteral("c"), db::Param::integer(codigo)}})
        .toByteArray();
  }
  // Writes the column directly, past the screen, so foto must already be in the stored layout that
  // encodePhoto gives, and the call must come before carregar for the screen to show it.
  int comFoto(const QString& nome, const QByteArray& foto) {
    const int c = servidor(nome);
    sql(QStringLiteral("update servidores set imagem=:i where codigo=:c"),
        {{QStringLiteral("i"), db::Param::bytes(foto)}, {QStringLiteral("c"), db::Param::integer(c)}});
    return c;
  }
  void carregarImagem(const QString& caminho) {
    mostrarAba(aba()->btCarregarImagem);
    // The answer is queued before the click because the file dialog opens and is answered within
    // it.
    dialogos.answerFile(caminho);
    clicar(aba()->btCarregarImagem);
  }
  void salvar() {
    clicar(cad()->btSalvar);
    // The saved message is itself a prompt recorded in dialogos, so the tests check tipos() before
    // they call salvar.
    EXPECT_EQ(dialogos.texts().back(), test::kSalvo);
  }

  test::Dialogos dialogos;
};

TEST_F(Foto, a_jpeg_becomes_the_photo_and_the_next_save_stores_it_as_the_login_reads_it) {
  const int maria = servidor(QStringLiteral("MARIA DA SILVA"));
  carregar(maria);
  const QByteArray jpeg = jpegDe(Qt::red);
  carregarImagem(arquivo(QStringLiteral("maria.JPG"), jpeg));
  ASSERT_EQ(dialogos.arquivos.size(), 1u);
  EXPECT_EQ(dialogos.arquivos[0].titulo, QStringLiteral("Carregar Emagem"));
  EXPECT_EQ(dialogos.arquivos[0].filtro, QStringLiteral("Files  (*.jpg *.Jpeg)"));
  EXPECT_TRUE(vermelho(centro())) << "shown at once";
  EXPECT_TRUE(cad()->btSalvar->isEnabled());
  EXPECT_TRUE(fotoGravada(maria).isEmpty()) << "not before the save";
  salvar();
  const QByteArray gravada = fotoGravada(maria);
  // An eight-byte prefix comes before the file's own bytes. It is spelled out here instead of
  // taken from encodePhoto, so a change of layout there does not go unnoticed.
  EXPECT_TRUE(gravada.left(8) == QByteArray("\x04\x00\x00\x00jpeg", 8));
  EXPECT_TRUE(gravada.mid(8) == jpeg) << "the file byte for byte";

  // The login window shows what the staff screen stored.
  access::TfrmLogin login;
  login.show();
  // The window has to be exposed before it can take the focus and the keys. Tab then leaves the
  // code field, after which the name and photo are expected.
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&login));
  login.EditIdusuario->setFocus();
  test::typeText(login.EditIdusuario, QString::number(maria));
  QTest::keyClick(login.EditIdusuario, Qt::Key_Tab);
  EXPECT_EQ(login.EditUsuario->text(), gravado(maria, QStringLiteral("apelido")));
  EXPECT_TRUE(vermelho(login.DBImage1->pixmap().toImage().pixelColor(62, 60)));
}

// JPEG files as cameras and programs write them: each is taken whole.
struct Aceita {
  // A function rather than bytes, so the picture is encoded when its test runs and not while the
  // table is being built.
  const char* name;
  std::function<QByteArray()> conteudo;
};
void PrintTo(const Aceita& a, std::ostream* os) { *os << a.name; }

class AceitaFoto : public Foto, public ::testing::WithParamInterface<Aceita> {};

TEST_P(AceitaFoto, a_whole_jpeg_is_taken_as_it_is) {
  const int maria = servidor(QStringLiteral("MARIA"));
  carregar(maria);
  const QByteArray conteudo = GetParam().conteudo();
  carregarImagem(arquivo(QStringLiteral("foto.jpeg"), conteudo));
  EXPECT_EQ(dialogos.tipos(), std::vector<Kind>{Kind::OpenFile});
  EXPECT_TRUE(vermelho(centro()));
  salvar();
  // The comparison includes whatever stands behind the picture, so the 300 zero bytes after the
  // end marker must be stored as well.
  EXPECT_TRUE(fotoGravada(maria) == image::encodePhoto(conteudo));
}

INSTANTIATE_TEST_SUITE_P(
    Arquivos, AceitaFoto,
    ::testing::Values(
        Aceita{"baseline", [] { return jpegDe(Qt::red); }},
        Aceita{"progressive",
               [] {
                 // QImage::save has no switch for progressive scans, so this case goes through
                 // QImageWriter instead of imagem.
                 QImage img(64, 64, QImage::Format_RGB32);
                 img.fill(Qt::red);
                 QByteArray bytes;
                 QBuffer b(&bytes);
                 b.open(QIODevice::WriteOnly);
                 QImageWriter w(&b, "jpeg");
                 w.setProgressiveScanWrite(true);
                 w.write(img);
                 return bytes;
               }},
        Aceita{"bytes_after_the_end_marker", [] { return jpegDe(Qt::red) + QByteArray(300, '\0'); }},
        Aceita{"a_thumbnail_with_its_own_end_marker_in_a_segment", [] { return comMiniatura(jpegDe(Qt::red)); }}),
    [](const auto& c) { return std::string(c.param.name); });

struct Recusa {
  const char* name;
  std::function<QByteArray()> conteudo;
  QString texto;
};
void PrintTo(const Recusa& r, std::ostream* os) { *os << r.name; }

class RecusaFoto : public Foto, public ::testing::WithParamInterface<Recusa> {};

TEST_P(RecusaFoto, a_file_that_is_no_whole_jpeg_leaves_the_photo_as_it_was) {
  const Recusa& c = GetParam();
  // The stored photo is plain blue and none of the refused files is, so the centre colour shows
  // whether the old photo is still in the frame.
  const QByteArray azulJpeg = image::encodePhoto(jpegDe(Qt::blue));
  const int maria = comFoto(QStringLiteral("MARIA"), azulJpeg);
  carregar(maria);
  ASSERT_TRUE(azul(centro())) << "precondition: the stored photo shows";
  const QByteArray conteudo = c.conteudo();
  ASSERT_FALSE(conteudo.isEmpty());
  carregarImagem(arquivo(QStringLiteral("foto.jpg"), conteudo));
  ASSERT_EQ(dialogos.tipos(), (std::vector<Kind>{Kind::OpenFile, Kind::Error})) << "the general error report";
  EXPECT_EQ(dialogos.prompts()[1].text, c.texto);
  EXPECT_TRUE(azul(centro()));
  // Saving after the refusal shows that nothing of the refused file was left in the record to be
  // written.
  salvar();
  EXPECT_TRUE(fotoGravada(maria) == azulJpeg);
}

// 30,000 × 30,000 makes 900 million pixels against the 33 million allowed. In the thumbnail case
// the cut keeps the first six tenths, so the thumbnail at the front survives with its end marker,
// and a mere search for such a marker would take the file as whole. The PNG shows that the content
// decides, not the name.
INSTANTIATE_TEST_SUITE_P(
    Arquivos, RecusaFoto,
    ::testing::Values(
        Recusa{"png_named_jpg",
               [] {
                 QImage i(20, 20, QImage::Format_RGB32);
                 i.fill(Qt::red);
                 return imagem(i, "PNG");
               },
               QStringLiteral("O arquivo foto.jpg não é uma imagem JPEG.")},
        Recusa{"truncated",
               [] {
                 const QByteArray j = jpegRuidoso();
                 return j.left(j.size() * 6 / 10);
               },
               QStringLiteral("A imagem foto.jpg está incompleta ou danificada.")},
        Recusa{"truncated_behind_a_thumbnail_that_ends_whole",
               [] {
                 const QByteArray j = comMiniatura(jpegRuidoso());
                 return j.left(j.size() * 6 / 10);
               },
               QStringLiteral("A imagem foto.jpg está incompleta ou danificada.")},
        Recusa{"decompression_bomb", [] { return bombaDeDescompressao(); },
               QStringLiteral("A imagem foto.jpg é grande demais: 30.000 × 30.000 pixels; uma foto pode ter até 33 "
                              "milhões de pixels.")},
        // Past what the decoder reads at all (65500 a side): still too large, not damaged.
        Recusa{"sides_past_what_the_decoder_reads", [] { return bombaDeDescompressao(65535); },
               QStringLiteral("A imagem foto.jpg é grande demais: 65.535 × 65.535 pixels; uma foto pode ter até 33 "
                              "milhões de pixels.")},
        Recusa{"text", [] { return QByteArray("not a picture at all"); },
               QStringLiteral("O arquivo foto.jpg não é uma imagem JPEG.")}),
    [](const auto& c) { return std::string(c.param.name); });

// A photo above [Foto] TamanhoMaximoMB (10 MB unless set) is refused with its reason before it is
// read: it would be read again at every load of the record and every login.
struct FotoGrande {
  const char* name;
  const char* configuracao;  // Velorin.ini; null: none, the default limit
  qint64 tamanho;
  QString texto;
};
void PrintTo(const FotoGrande& c, std::ostream* os) { *os << c.name; }

class FotosGrandes : public Foto, public ::testing::WithParamInterface<FotoGrande> {};

TEST_P(FotosGrandes, a_photo_above_the_limit_is_refused_before_it_is_read) {
  const FotoGrande& c = GetParam();
  if (c.configuracao) {
    frm->Dados->ArquivoConfiguracao = pasta.filePath(QStringLiteral("Velorin.ini"));
    ASSERT_TRUE(test::writeFile(frm->Dados->ArquivoConfiguracao, c.configuracao));
  }
  const QByteArray azulJpeg = image::encodePhoto(jpegDe(Qt::blue));
  const int maria = comFoto(QStringLiteral("MARIA"), azulJpeg);
  carregar(maria);
  // A JPEG's start, then nothing but the size: a file whose content is never looked at.
  QFile grande(arquivo(QStringLiteral("grande.jpg"), jpegDe(Qt::red)));
  ASSERT_TRUE(grande.resize(c.tamanho));
  carregarImagem(grande.fileName());
  ASSERT_EQ(dialogos.tipos(), (std::vector<Kind>{Kind::OpenFile, Kind::Error}));
  EXPECT_EQ(dialogos.prompts()[1].text, c.texto);
  salvar();
  EXPECT_TRUE(fotoGravada(maria) == azulJpeg);
}

// 50LL << 20 is 50 × 1,048,576 bytes, shown as 50,0 MB. 3LL << 19 is 1,572,864 bytes, one and a
// half times 1,048,576, shown as 1,5 MB. That is above the limit of 1 in the file but far below
// the default of 10, so the second case passes only if the setting is read.
INSTANTIATE_TEST_SUITE_P(
    Arquivos, FotosGrandes,
    ::testing::Values(
        FotoGrande{"the_default_ten_megabytes", nullptr, 50LL << 20,
                   QStringLiteral("A imagem grande.jpg é grande demais: tem 50,0 MB, e uma foto pode ter até 10 MB.")},
        FotoGrande{"the_setting", "[Foto]\nTamanhoMaximoMB=1\n", (3LL << 19),
                   QStringLiteral("A imagem grande.jpg é grande demais: tem 1,5 MB, e uma foto pode ter até 1 MB.")}),
    [](const auto& c) { return std::string(c.param.name); });

TEST_F(Foto, a_photo_loaded_and_the_screen_closed_unsaved_leaves_the_stored_one) {
  const QByteArray azulJpeg = image::encodePhoto(jpegDe(Qt::blue));
  const int maria = comFoto(QStringLiteral("MARIA"), azulJpeg);
  carregar(maria);
  carregarImagem(arquivo(QStringLiteral("nova.jpg"), jpegDe(Qt::red)));
  ASSERT_TRUE(vermelho(centro()));
  clicar(frm->btDadosInicial);
  frm->close();
  EXPECT_FALSE(frm->isVisible());
  EXPECT_TRUE(fotoGravada(maria) == azulJpeg);
}

TEST_F(Foto, excluir_imagem_clears_the_frame_and_the_next_save_removes_it) {
  const int maria = comFoto(QStringLiteral("MARIA"), image::encodePhoto(jpegDe(Qt::blue)));
  carregar(maria);
  ASSERT_TRUE(azul(centro()));
  mostrarAba(aba()->btExcluirImagem);
  clicar(aba()->btExcluirImagem);
  EXPECT_FALSE(centro().isValid()) << "the frame is empty";
  EXPECT_FALSE(fotoGravada(maria).isEmpty()) << "not before the save";
  salvar();
  // The column has to be null, not an empty byte string; fotoGravada could not tell the two apart,
  // as both read as an empty QByteArray.
  EXPECT_EQ(scalar(QStringLiteral("select imagem is null from servidores where codigo=%1").arg(maria)).toBool(), true);
}

TEST_F(Foto, on_a_new_record_the_photo_starts_the_row_and_is_stored_with_it) {
  clicar(cad()->btNovo);
  // No name has been typed yet, so the photo by itself must turn the blank record into one that
  // can be saved.
  carregarImagem(arquivo(QStringLiteral("novo.jpeg"), jpegDe(Qt::red)));
  EXPECT_TRUE(cad()->btSalvar->isEnabled()) << "a new row begun";
  digitar(QStringLiteral("nome"), QStringLiteral("JOAO NOVO"));
  salvar();
  // toInt gives 0 when no row was found, which the next line catches before fotoGravada asks for
  // it.
  const int joao = scalar(QStringLiteral("select codigo from servidores where nome='JOAO NOVO'")).toInt();
  ASSERT_GT(joao, 0);
  EXPECT_TRUE(fotoGravada(joao).startsWith(QByteArray("\x04\x00\x00\x00jpeg", 8)));
}

TEST_F(Foto, with_nothing_loaded_the_buttons_do_nothing) {
  mostrarAba(aba()->btCarregarImagem);
  // No record has been loaded and no file answer is queued: the click must not get as far as a
  // dialog.
  clicar(aba()->btCarregarImagem);
  clicar(aba()->btExcluirImagem);
  EXPECT_TRUE(dialogos.prompts().empty()) << "no file dialog without a record";
  EXPECT_FALSE(cad()->btSalvar->isEnabled());
}

}  // namespace
