/*
 * Builds fixed in-memory tables that stand in for query results when reports are exercised. Each
 * public function declares the column names first and then appends rows whose values follow that
 * same order, so a column and its value must move together. Values come from literals or from
 * arithmetic on the row index, with no clock, random source or database, so the same arguments
 * give the same rows. Two of the tables draw on one shared list of names, and the single-record
 * table embeds a picture drawn on the spot.
 */
#include "amostras.h"

#include "platform/image/photo.h"

#include <QBuffer>
#include <QDate>
#include <QImage>
#include <QPainter>

#include <tuple>

namespace velorin::reports::amostras {
namespace {

// Stored as UTF-8 bytes, hence the fromUtf8 calls where entries are read. servidores() wraps
// around the list, but aniversariantes() indexes 1 to 8 directly, so at least nine entries must
// remain. Reordering them changes both tables.
const char* const kNomes[] = {
    "Ana Beatriz Conceição",       "Bruno Henrique Araújo",  "Carla Regina dos Santos Oliveira",
    "Daniel Ferreira Lima",        "Elisângela Moura",       "Fábio Júnior Pereira da Silva",
    "Gabriela Nogueira",           "Heitor Magalhães Costa", "Iara Cristina Batista",
    "João Pedro de Albuquerque",   "Karina Lopes",           "Luís Otávio Ramos",
    "Maria das Graças Vasconcelos de Sá Cavalcanti Rodrigues", "Natália Figueiredo", "Otávio Brandão",
};

// Draws a plain head-and-shoulders figure, so no image file is needed. The body rectangle runs
// from y=190 to 350 on a canvas 320 high, so its lower rounded corners are cut off at the edge.
QByteArray photo() {
  QImage image(240, 320, QImage::Format_RGB32);
  image.fill(QColor(205, 215, 225));
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(Qt::NoPen);
  p.setBrush(QColor(90, 110, 140));
  p.drawEllipse(QRectF(70, 50, 100, 120));
  p.drawRoundedRect(QRectF(30, 190, 180, 160), 60, 60);
  // Painting has to finish before the image is read by save().
  p.end();
  QByteArray jpeg;
  QBuffer buffer(&jpeg);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, "JPEG", 90);
  // The local variable does not hide the namespace here: a name before :: is looked up only among
  // namespaces, types and templates.
  return image::encodePhoto(jpeg);
}

}  // namespace

// With rows at zero or below the loop is skipped, leaving a table that has columns but no rows.
report::TableDataSource servidores(int rows) {
  report::TableDataSource src({QStringLiteral("codigo"), QStringLiteral("nome"), QStringLiteral("ctps"),
                               QStringLiteral("rgie"), QStringLiteral("data_cad"), QStringLiteral("total")});
  for (int i = 1; i <= rows; ++i) {
    // i starts at 1, so the shift maps row 1 to entry 0; with 15 names, row 16 returns to entry 0.
    // Names therefore repeat in long tables while codigo stays unique.
    const QString nome = QString::fromUtf8(kNomes[(i - 1) % std::size(kNomes)]);
    // Row 1 gives 100037/11-MG, MG-11.300071 and 2019-01-12. The remainders keep the two-digit
    // parts within 10–99 and 10–89. total is the same on each row and exceeds the row count by 3,
    // so it can't be confused with a count of the rows.
    src.addRow({i, nome, QStringLiteral("%1/%2-MG").arg(100000 + i * 37).arg(i % 90 + 10),
                QStringLiteral("MG-%1.%2").arg(10 + i % 80).arg(300000 + i * 71),
                QDate(2019, 1, 1).addDays(i * 11), qint64(rows + 3)});
  }
  return src;
}

// Eight people share the day 9 June, with birth years from 1973 to 1994 in steps of three. Row 1
// has codigo 7, the second name in the list and phone (31) 98813-1097.
report::TableDataSource aniversariantes() {
  report::TableDataSource src({QStringLiteral("codigo"), QStringLiteral("nome"), QStringLiteral("fone1"),
                               QStringLiteral("datanasc")});
  for (int i = 1; i <= 8; ++i)
    src.addRow({i * 7, QString::fromUtf8(kNomes[i]), QStringLiteral("(31) 9%1-%2").arg(8800 + i * 13).arg(1000 + i * 97),
                QDate(1970 + i * 3, 6, 9)});
  return src;
}

// One row per field or event, with the section heading repeated on each row and rows of a section
// kept adjacent. The number 1042 appears in headings, log text and the codigo column, so change
// them together.
report::TableDataSource titular() {
  report::TableDataSource src({QStringLiteral("secao"), QStringLiteral("campo"), QStringLiteral("valor"),
                               QStringLiteral("titular"), QStringLiteral("codigo")});
  const QString nome = QStringLiteral("Maria das Graças Vasconcelos de Sá");
  const std::vector<std::tuple<const char*, const char*, const char*>> linhas = {
      {"1. Dados cadastrais de 1042 — Maria das Graças Vasconcelos de Sá", "nome", "Maria das Graças Vasconcelos de Sá"},
      {"1. Dados cadastrais de 1042 — Maria das Graças Vasconcelos de Sá", "cnpjcpf", "123.456.789-09"},
      {"1. Dados cadastrais de 1042 — Maria das Graças Vasconcelos de Sá", "imagem", "foto de 48213 bytes"},
      {"1. Dados cadastrais de 1042 — Maria das Graças Vasconcelos de Sá", "endereco", "Rua das Acácias, 1200, apartamento 301, bloco B, Jardim Primavera"},
      {"2. Documentos arquivados", "CERTIDÃO (NASCIMENTO) — certidao.pdf",
       "de 12/03/2024; corredor 2, pasta 14, prateleira 3"},
      {"3. Anotações", "15/03/2024 10:30", "Entregou a declaração de bens."},
      {"4. Direitos de acesso", "frmServidor", "abrir, consulta"},
      {"5. Registro de acessos e alterações", "15/03/2024 10:31:02 — JOÃO PEREIRA (RH-03)",
       "Alteração servidores 1042: fone1: (31) 3333-1111 → (31) 98888-2222"},
      {"5. Registro de acessos e alterações", "15/03/2024 10:29:40 — JOÃO PEREIRA (RH-03)",
       "Cadastro aberto servidores 1042"},
  };
  for (const auto& [secao, campo, valor] : linhas)
    src.addRow({QString::fromUtf8(secao), QString::fromUtf8(campo), QString::fromUtf8(valor), nome, 1042});
  return src;
}

// A single wide row. Keeping each name beside its value in an ordered vector makes list order the
// column order. Empty QVariants mark fields without a value, such as datademissao, and the birth
// date is a leap day, valid only because 1980 is a leap year.
report::TableDataSource ficha() {
  const std::vector<std::pair<const char*, QVariant>> values = {
      {"codigo", 1042},
      {"idcargo", 3}, {"idsetor", 7}, {"idsecr", 2}, {"idsecr_atuacao", 4},
      {"nome", QStringLiteral("Maria das Graças Vasconcelos de Sá")},
      {"apelido", QStringLiteral("MARIA GRAÇAS")},
      {"rgie", QStringLiteral("MG-12.345.678")}, {"cnpjcpf", QStringLiteral("123.456.789-09")},
      {"ctps", QStringLiteral("0012345/0010-MG")}, {"cnh", QStringLiteral("01234567890")},
      {"imagem", photo()},
      {"mae", QStringLiteral("Antônia Vasconcelos de Sá")}, {"pai", QStringLiteral("José Ribamar de Sá")},
      {"naturalde", QStringLiteral("Montes Claros - MG")}, {"nascidoem", QVariant()},
      {"escolaridade", QStringLiteral("Superior completo")},
      {"titulo_elei", QStringLiteral("0123 4567 8901")}, {"zona_vota", QStringLiteral("185")},
      {"seção_vota", QStringLiteral("0042")},
      {"conta_agencia", QStringLiteral("1234-5")}, {"conta_numero", QStringLiteral("98765-4")},
      {"banco", QStringLiteral("Banco do Brasil")},
      {"salario", 4321.5}, {"comissao", QVariant()},
      {"datanasc", QDate(1980, 2, 29)},
      {"dataadmissao", QDateTime(QDate(2005, 3, 1), QTime(0, 0))}, {"datademissao", QVariant()},
      {"adportaria", QStringLiteral("045/2005")}, {"deportaria", QVariant()},
      {"adcontrato", QStringLiteral("C-2005/118")}, {"admatricula", QStringLiteral("20050118")},
      {"cep", QStringLiteral("39400-000")}, {"endereco", QStringLiteral("Rua Doutor Santos")},
      {"numero", QStringLiteral("1250")}, {"bairro", QStringLiteral("Centro")},
      {"cidade", QStringLiteral("Montes Claros")}, {"uf", QStringLiteral("MG")},
      {"fone1", QStringLiteral("(38) 99876-5432")}, {"fone2", QStringLiteral("(38) 3229-1000")},
      {"email1", QStringLiteral("maria.sa@exemplo.com.br")}, {"email2", QStringLiteral("maria.sa@prefeitura.exemplo.gov.br")},
      {"senha", QStringLiteral("$2b$12$naoimprimir")}, {"venci", QVariant()},
      {"observacao", QStringLiteral("Cedida à Secretaria de Saúde de 2015 a 2017.")},
      {"inativo", 0}, {"data_cad", QDate(2005, 3, 1)},
      {"estadocivil", QStringLiteral("Casado(a)")},
      {"dth_alter", QDateTime(QDate(2024, 3, 14), QTime(16, 42))},
      {"efetivo_simnao", QStringLiteral("S")}, {"sexo", QStringLiteral("Feminino")},
      {"pispasep", QStringLiteral("123.45678.90-1")}, {"idtipo_servidor", QStringLiteral("1")},
      {"SelecaoCargo", QStringLiteral("Analista de Recursos Humanos")},
      {"SelecaoSetor", QStringLiteral("Departamento de Pessoal")},
      {"SelecaoSecretaria", QStringLiteral("Secretaria Municipal de Administração")},
      {"Selecao_Secatuacao", QStringLiteral("Secretaria Municipal de Saúde")},
  };
  QStringList names;
  std::vector<QVariant> row;
  // Both lists grow in the same pass, so position n in the row belongs to column n. Names are
  // decoded too, since seção_vota is not plain ASCII.
  for (const auto& [name, value] : values) {
    names << QString::fromUtf8(name);
    row.push_back(value);
  }
  report::TableDataSource src(names);
  src.addRow(row);
  return src;
}

}  // namespace velorin::reports::amostras
