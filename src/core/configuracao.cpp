/*
 * Reads and checks the program's three ini files and turns connection failures into sentences a
 * user can act on. Velorin.ini is read strictly: the first bad session value or file limit throws
 * ErroConfiguracao with the file's name in the text. Conexao.ini and ConfUser.ini are read
 * leniently, and both are written readable by the owner only. The ConnectionParams filled by
 * ConfVelorin::ler are later handed to TextoFalhaConexao, which needs them to name the setting
 * behind a TLS failure.
 */
#include "core/configuracao.h"

#include "core/sessao.h"
#include "platform/files/folders.h"
#include "platform/ini/inifile.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>

namespace velorin::core {

namespace {

const QString kConfig = QStringLiteral("Config");
// Counted in characters: ler refuses a longer setting, while passwords and values quoted in the
// size error are cut to it.
constexpr int kMaxValor = 255;

QString nomeNativo(const QString& caminho) { return QDir::toNativeSeparators(caminho); }

// A size in megabytes of [secao] TamanhoMaximoMB, in bytes; `padrao` when the key is absent or empty.
qint64 lerTamanho(const ini::IniFile& ini, const QString& arquivo, const QString& secao, qint64 padrao) {
  const QString valor = ini.readString(secao, QStringLiteral("TamanhoMaximoMB")).trimmed();
  if (valor.isEmpty()) return padrao;
  // The pattern refuses forms that toLongLong accepts, such as "+5". Text that is no number
  // converts to 0 and fails the range as well, so "0", "1024" and "10MB" all throw, while "0010"
  // counts as 10.
  static const QRegularExpression digitos(QStringLiteral("^[0-9]{1,4}$"));
  const qint64 mb = valor.toLongLong();
  if (!digitos.match(valor).hasMatch() || mb < 1 || mb > ConfVelorin::MaximoArquivoMB)
    throw ErroConfiguracao(QStringLiteral("O valor \"%1\" (TamanhoMaximoMB em [%2]) do arquivo %3 é inválido: informe "
                                          "um número de megabytes de 1 a %4.")
                               .arg(valor.left(kMaxValor), secao, arquivo)
                               .arg(ConfVelorin::MaximoArquivoMB));
  // Shifting by 20 bits multiplies by 1048576: 10 becomes 10485760. The value is 64-bit, so the
  // top of the range, 1023, fits easily.
  return mb << 20;
}

ConfVelorin::Limites lerLimitesDe(const ini::IniFile& ini, const QString& arquivo) {
  // A default-built Limites supplies the fallbacks, so the default sizes are written only in the
  // struct.
  const ConfVelorin::Limites padrao;
  return {.documento = lerTamanho(ini, arquivo, QStringLiteral("Documentos"), padrao.documento),
          .foto = lerTamanho(ini, arquivo, QStringLiteral("Foto"), padrao.foto)};
}

}  // namespace

QString ConfVelorin::caminhoPadrao() { return files::programFolder() + QStringLiteral("/Velorin.ini"); }

ConfVelorin ConfVelorin::ler(const QString& caminho) {
  const ini::IniFile ini(caminho);
  const QString arquivo = nomeNativo(caminho);
  // The status is checked before any key is read; otherwise a missing file would be reported as a
  // missing Host.
  if (ini.status() == ini::IniFile::Status::Missing)
    throw ErroConfiguracao(QStringLiteral("O arquivo de configuração %1 não foi encontrado.").arg(arquivo));
  if (ini.status() == ini::IniFile::Status::Unreadable) throw ErroConfiguracao(ini.errorText());

  // Blanks around a value are dropped before its length is checked, and a value of blanks alone
  // counts as absent and yields padrao. The capture of ini and arquivo lets every error name the
  // file.
  auto valor = [&](const QString& secao, const QString& chave, const QString& padrao = {}) {
    const QString v = ini.readString(secao, chave).trimmed();
    if (v.size() > kMaxValor)
      throw ErroConfiguracao(
          QStringLiteral("O valor de %1 em [%2] do arquivo %3 é longo demais.").arg(chave, secao, arquivo));
    return v.isEmpty() ? padrao : v;
  };

  ConfVelorin c;
  const QString sessao = QStringLiteral("Sessao");
  const QString hosts = valor(sessao, QStringLiteral("Host"));
  if (hosts.isEmpty())
    throw ErroConfiguracao(
        QStringLiteral("Informe o servidor do banco de dados (Host em [Sessao]) no arquivo %1.").arg(arquivo));
  // split keeps empty parts, so "a,,b" gives three items and "a," gives two; the loop then refuses
  // the blank one instead of skipping it, which would shift the pairing of servers with ports.
  QStringList servidores = hosts.split(QLatin1Char(','));
  for (QString& h : servidores) {
    h = h.trimmed();
    if (h.isEmpty())
      throw ErroConfiguracao(QStringLiteral("A lista \"%1\" (Host em [Sessao]) do arquivo %2 tem um servidor em branco: "
                                            "separe os servidores por uma vírgula.")
                                 .arg(hosts, arquivo));
  }
  // Joined again without the blanks, so "srv1, srv2" is stored as "srv1,srv2".
  c.Sessao.host = servidores.join(QLatin1Char(','));

  const QString portas = valor(sessao, QStringLiteral("Port"), QString::number(PortaPadrao));
  static const QRegularExpression digitos(QStringLiteral("^[0-9]{1,5}$"));
  QList<int> numeros;
  // Each port must pass both tests: the pattern refuses "+80", which toInt would accept, and the
  // range refuses "70000", which has five digits. An empty item, as in "5432,", fails the pattern.
  for (const QString& item : portas.split(QLatin1Char(','))) {
    const QString porta = item.trimmed();
    bool ok = false;
    const int numero = porta.toInt(&ok);
    if (!digitos.match(porta).hasMatch() || !ok || numero < 1 || numero > 65535)
      throw ErroConfiguracao(
          QStringLiteral("A porta \"%1\" (Port em [Sessao]) do arquivo %2 é inválida: informe um número de 1 a 65535.")
              .arg(porta, arquivo));
    numeros << numero;
  }
  // One port serves any number of servers; otherwise the counts must agree, as the two lists are
  // paired by position. Three servers with "5432,5433" are refused.
  if (numeros.size() > 1 && numeros.size() != servidores.size())
    throw ErroConfiguracao(QStringLiteral("Port em [Sessao] do arquivo %1 tem %2 portas para %3 servidores em Host: "
                                          "informe uma porta para todos ou uma para cada servidor.")
                               .arg(arquivo)
                               .arg(numeros.size())
                               .arg(servidores.size()));
  // numeros has at least one item here, because split returns at least one part and each part was
  // either added or thrown on. ports is filled only for a real list; with a single port it keeps
  // its initial value and port alone applies.
  c.Sessao.port = numeros.front();
  if (numeros.size() > 1) c.Sessao.ports = numeros;
  c.Sessao.database = valor(sessao, QStringLiteral("Database"), QStringLiteral("velorin"));
  c.Sessao.user = valor(sessao, QStringLiteral("User"), QStringLiteral("postgres"));
  c.Sessao.sslMode = valor(sessao, QStringLiteral("SslMode"), QStringLiteral("prefer"));
  static const QStringList modos = {QStringLiteral("disable"), QStringLiteral("allow"),    QStringLiteral("prefer"),
                                    QStringLiteral("require"), QStringLiteral("verify-ca"), QStringLiteral("verify-full")};
  // The comparison is case-sensitive: "Require" is refused.
  if (!modos.contains(c.Sessao.sslMode))
    throw ErroConfiguracao(QStringLiteral("O modo \"%1\" (SslMode em [Sessao]) do arquivo %2 é inválido: use %3.")
                               .arg(c.Sessao.sslMode, arquivo, modos.join(QStringLiteral(", "))));
  // Certificate files relative to the folder of the settings file, as the administrator sees them.
  const QDir pasta = QFileInfo(caminho).absoluteDir();
  // An empty value must stay empty, because absoluteFilePath would turn it into the folder itself
  // and MotivoFalhaTls reads empty as the library's default file. With the settings in /opt/app,
  // "tls/../ca.pem" becomes /opt/app/ca.pem; an absolute path keeps its place.
  const auto arquivoTls = [&](const QString& chave) {
    const QString v = valor(sessao, chave);
    return v.isEmpty() ? v : QDir::cleanPath(pasta.absoluteFilePath(v));
  };
  c.Sessao.sslRootCert = arquivoTls(QStringLiteral("SslRootCert"));
  c.Sessao.sslCert = arquivoTls(QStringLiteral("SslCert"));
  c.Sessao.sslKey = arquivoTls(QStringLiteral("SslKey"));
  c.Sessao.password.clear();
  c.Sessao.connectTimeoutSeconds = LimiteConexaoSegundos;

  const QString suporte = QStringLiteral("Suporte");
  c.SuporteEndereco = valor(suporte, QStringLiteral("Endereco"));
  c.SuporteSha256 = valor(suporte, QStringLiteral("Sha256"));
  c.SuporteTelefone = valor(suporte, QStringLiteral("Telefone"));
  bool mbOk = false;
  const qint64 mb = valor(suporte, QStringLiteral("TamanhoMaximoMB")).toLongLong(&mbOk);
  // Unlike the limits of documents and photos, a bad number here does not throw. Values above
  // 1048576 MB (1 TB) also keep the default, and that bound keeps the product, at most 2^40, far
  // from overflowing.
  if (mbOk && mb > 0 && mb <= 1024 * 1024) c.SuporteTamanhoMaximo = mb * 1024 * 1024;
  // Read without valor, which would trim blanks that may belong to the password and throw on a
  // long one; here the excess is cut instead.
  c.SenhaPadrao = ini.readString(QStringLiteral("Conexao"), QStringLiteral("SenhaPadrao")).left(kMaxValor);
  c.CepEndereco = valor(QStringLiteral("CEP"), QStringLiteral("Endereco"));
  c.LimitesArquivos = lerLimitesDe(ini, arquivo);
  return c;
}

// Shares lerLimitesDe with ler, so both apply the same checks, but a fault in [Sessao] does not
// stop this reading.
ConfVelorin::Limites ConfVelorin::lerLimites(const QString& caminho) {
  const ini::IniFile ini(caminho);
  if (ini.status() == ini::IniFile::Status::Missing) return {};
  if (ini.status() == ini::IniFile::Status::Unreadable) throw ErroConfiguracao(ini.errorText());
  return lerLimitesDe(ini, nomeNativo(caminho));
}

QString ConfVelorin::lerSenhaPadrao(const QString& caminho) {
  const ini::IniFile ini(caminho);
  // Cut exactly as in ler, so both give the same password for the same file.
  return ini.readString(QStringLiteral("Conexao"), QStringLiteral("SenhaPadrao")).left(kMaxValor);
}

// Returns an empty string for Kind::None, so callers test the problem first, as TextoFalhaConexao
// does. The parameters must be those of the failed attempt, or the sentence would blame the wrong
// setting.
QString MotivoFalhaTls(const db::ConnectionProblem& p, const db::ConnectionParams& parametros) {
  using Kind = db::ConnectionProblem::Kind;
  // The setting that named the file, or the library's own file when the setting is empty.
  const auto origem = [](const QString& chave, const QString& valor) {
    return valor.isEmpty() ? QStringLiteral("o arquivo padrão, pois %1 em [Sessao] está vazio").arg(chave)
                           : QStringLiteral("%1 em [Sessao]").arg(chave);
  };
  // Used by the sentences on absent files, whose kinds therefore also cover a file that exists but
  // cannot be read.
  const QString estado = p.unreadable ? QStringLiteral("não pode ser lido") : QStringLiteral("não existe");
  // Without a positive port the server is named by its host alone.
  const QString servidor = p.port > 0 ? QStringLiteral("%1 (porta %2)").arg(p.host).arg(p.port) : p.host;
  const QString modo = QStringLiteral("o modo %1 (SslMode em [Sessao])").arg(parametros.sslMode);
  switch (p.kind) {
    case Kind::TlsNotOffered:
      return QStringLiteral("O servidor %1 não aceita conexões com TLS, que %2 exige.").arg(servidor, modo);
    case Kind::CertificateNotTrusted:
      return QStringLiteral("O certificado do servidor %1 não foi emitido pela autoridade certificadora de %2 (%3).")
          .arg(servidor, p.file, origem(QStringLiteral("SslRootCert"), parametros.sslRootCert));
    case Kind::CertificateOutOfDate:
      return QStringLiteral("O certificado do servidor %1 está vencido ou ainda não vale, e %2 o recusa.")
          .arg(servidor, modo);
    case Kind::CertificateForOtherHost:
      return QStringLiteral("O certificado do servidor é de %1, e não de %2 (Host em [Sessao]), o que %3 não aceita.")
          .arg(p.certificateNames, p.host, modo);
    case Kind::RootCertMissing:
      // With the setting empty, the user never chose a file, so the sentence explains that the
      // mode calls for one. It opens with modo, whose first letter is raised: "o modo verify-full"
      // becomes "O modo verify-full".
      if (parametros.sslRootCert.isEmpty())
        return QStringLiteral("%1 confere o certificado do servidor, mas SslRootCert em [Sessao] está vazio e o "
                              "arquivo padrão da autoridade certificadora %2 %3.")
            .arg(modo.at(0).toUpper() + modo.mid(1), p.file, estado);
      return QStringLiteral("O arquivo da autoridade certificadora %1 (SslRootCert em [Sessao]) %2.").arg(p.file, estado);
    case Kind::RootCertInvalid:
      return QStringLiteral("O arquivo %1 (%2) não contém o certificado de uma autoridade certificadora.")
          .arg(p.file, origem(QStringLiteral("SslRootCert"), parametros.sslRootCert));
    case Kind::ClientCertMissing:
      return QStringLiteral("O certificado do cliente %1 (%2) %3.")
          .arg(p.file, origem(QStringLiteral("SslCert"), parametros.sslCert), estado);
    case Kind::ClientKeyMissing:
      return QStringLiteral("A chave do certificado do cliente %1 (%2) %3.")
          .arg(p.file, origem(QStringLiteral("SslKey"), parametros.sslKey), estado);
    case Kind::ClientKeyExposed:
      return QStringLiteral("A chave do certificado do cliente %1 (%2) pode ser lida por outros usuários: deixe-a "
                            "só para o dono (chmod 600).")
          .arg(p.file, origem(QStringLiteral("SslKey"), parametros.sslKey));
    case Kind::None:
      break;
  }
  return {};
}

// The problem carried by the error comes first, and the servers are contacted only when it has
// none. If that diagnosis finds nothing either, the server's text is returned.
QString TextoFalhaConexao(const db::DbError& erro, const db::ConnectionParams& parametros) {
  db::ConnectionProblem problema = erro.connectionProblem();
  // Only a connection that could not be made: a lost one says nothing of its settings.
  if (!problema && erro.sqlState() == QLatin1String("08001")) problema = db::diagnoseConnection(parametros);
  return problema ? MotivoFalhaTls(problema, parametros) : erro.serverText();
}

QString ConfConexao::caminhoPadrao() { return files::programFolder() + QStringLiteral("/Conexao.ini"); }

ConfConexao ConfConexao::criacao(const QString& senhaEmbaralhada) {
  ConfConexao c;
  c.Server = QStringLiteral("localhost");
  c.Port = QStringLiteral("3306");
  c.Database = QStringLiteral("orvane");
  c.user = QStringLiteral("root");
  c.Password = senhaEmbaralhada;
  return c;
}

ConfConexao ConfConexao::ler(const QString& caminho) {
  const ini::IniFile ini(caminho);
  ConfConexao c;
  c.Server = ini.readString(kConfig, QStringLiteral("Server"));
  c.Port = ini.readString(kConfig, QStringLiteral("Port"));
  c.Database = ini.readString(kConfig, QStringLiteral("Database"));
  // The only key given an explicit fallback; the same name is the field's default in the struct.
  c.user = ini.readString(kConfig, QStringLiteral("user"), QStringLiteral("root"));
  c.Password = ini.readString(kConfig, QStringLiteral("Password"));
  return c;
}

void ConfConexao::gravar(const QString& caminho) const {
  ini::IniFile ini(caminho);
  // Set before writeStrings, which does the saving, because the file holds the scrambled password.
  ini.setOwnerOnly(true);
  // Protocol and Library are constants that ler does not read, so any other value the file held
  // for them is replaced on each save.
  ini.writeStrings(kConfig, {{QStringLiteral("Server"), Server},
                             {QStringLiteral("Port"), Port},
                             {QStringLiteral("Database"), Database},
                             {QStringLiteral("user"), user},
                             {QStringLiteral("Password"), Password},
                             {QStringLiteral("Protocol"), QStringLiteral("MariaDB-10")},
                             {QStringLiteral("Library"), QString()}});
}

QString ConfUser::caminho() { return PastaProduto() + QStringLiteral("/ConfUser.ini"); }

bool ConfUser::existe() { return QFileInfo::exists(caminho()); }

void ConfUser::criarSeAusente() {
  // An existing file is left alone, which preserves the remembered user code.
  if (existe()) return;
  ini::IniFile ini(caminho());
  ini.setOwnerOnly(true);
  ini.writeStrings(kConfig, {{QStringLiteral("Empresa"), QString()},
                             {QStringLiteral("Usuario"), QString()},
                             {QStringLiteral("Papel"), QString()}});
}

QString ConfUser::lerUsuario() {
  const ini::IniFile ini(caminho());
  const QString codigo = ini.readString(kConfig, QStringLiteral("Usuario")).trimmed();
  // Nine digits at most keep the code within a 32-bit integer. The text is returned as stored, so
  // "007" keeps its zeros, while "12a" gives an empty string.
  static const QRegularExpression digitos(QStringLiteral("^[0-9]{1,9}$"));
  return digitos.match(codigo).hasMatch() ? codigo : QString();
}

void ConfUser::gravarUsuario(const QString& codigo) {
  // Without the file nothing is saved and no error is raised, so criarSeAusente has to run first
  // for the code to be remembered.
  if (!existe()) return;
  ini::IniFile ini(caminho());
  ini.setOwnerOnly(true);
  ini.writeString(kConfig, QStringLiteral("Usuario"), codigo);
}

}  // namespace velorin::core
