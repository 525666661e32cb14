/*
 * Loads and stores the program's ini settings. Velorin.ini is only read here, and a missing file
 * or an invalid session setting stops the load with ErroConfiguracao. Conexao.ini is read without
 * such checks and written whole, with its password already scrambled by the caller. ConfUser.ini
 * remembers the last user code; it has to be created by criarSeAusente before gravarUsuario will
 * write to it.
 */
#include "core/Uconfiguracao.h"

#include "core/Usessao.h"
#include "platform/desktop/folders.h"
#include "platform/ini/inifile.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>

namespace velorin::core {

namespace {

// Section name shared by Conexao.ini and ConfUser.ini.
const QString kConfig = QStringLiteral("Config");
// Counted in characters. A longer value is an error when read through valor in ConfVelorin::ler,
// but SenhaPadrao is simply cut to this length.
constexpr int kMaxValor = 255;

QString nomeNativo(const QString& caminho) { return QDir::toNativeSeparators(caminho); }

}  // namespace

QString ConfVelorin::caminhoPadrao() { return desktop::programFolder() + QStringLiteral("/Velorin.ini"); }

// Returns a complete configuration or throws; the messages name the key and the file so that the
// user can correct it.
ConfVelorin ConfVelorin::ler(const QString& caminho) {
  const ini::IniFile ini(caminho);
  const QString arquivo = nomeNativo(caminho);
  if (ini.status() == ini::IniFile::Status::Missing)
    throw ErroConfiguracao(QStringLiteral("O arquivo de configuração %1 não foi encontrado.").arg(arquivo));
  if (ini.status() == ini::IniFile::Status::Unreadable) throw ErroConfiguracao(ini.errorText());

  // Trims first, so a key holding only spaces counts as empty and takes the default. The length is
  // checked after trimming.
  auto valor = [&](const QString& secao, const QString& chave, const QString& padrao = {}) {
    const QString v = ini.readString(secao, chave).trimmed();
    if (v.size() > kMaxValor)
      throw ErroConfiguracao(
          QStringLiteral("O valor de %1 em [%2] do arquivo %3 é longo demais.").arg(chave, secao, arquivo));
    return v.isEmpty() ? padrao : v;
  };

  ConfVelorin c;
  const QString sessao = QStringLiteral("Sessao");
  c.Sessao.host = valor(sessao, QStringLiteral("Host"));
  if (c.Sessao.host.isEmpty())
    throw ErroConfiguracao(
        QStringLiteral("Informe o servidor do banco de dados (Host em [Sessao]) no arquivo %1.").arg(arquivo));

  const QString porta = valor(sessao, QStringLiteral("Port"), QString::number(PortaPadrao));
  bool ok = false;
  const int numero = porta.toInt(&ok);
  static const QRegularExpression digitos(QStringLiteral("^[0-9]{1,5}$"));
  // The pattern and the range are both needed: toInt would accept "+80", which the pattern
  // refuses, while "70000" matches the pattern but exceeds 65535.
  if (!digitos.match(porta).hasMatch() || !ok || numero < 1 || numero > 65535)
    throw ErroConfiguracao(
        QStringLiteral("A porta \"%1\" (Port em [Sessao]) do arquivo %2 é inválida: informe um número de 1 a 65535.")
            .arg(porta, arquivo));
  c.Sessao.port = numero;
  c.Sessao.database = valor(sessao, QStringLiteral("Database"), QStringLiteral("velorin"));
  c.Sessao.user = valor(sessao, QStringLiteral("User"), QStringLiteral("postgres"));
  c.Sessao.sslMode = valor(sessao, QStringLiteral("SslMode"), QStringLiteral("prefer"));
  static const QStringList modos = {QStringLiteral("disable"), QStringLiteral("allow"),    QStringLiteral("prefer"),
                                    QStringLiteral("require"), QStringLiteral("verify-ca"), QStringLiteral("verify-full")};
  // The comparison is case-sensitive, so "Prefer" is refused.
  if (!modos.contains(c.Sessao.sslMode))
    throw ErroConfiguracao(QStringLiteral("O modo \"%1\" (SslMode em [Sessao]) do arquivo %2 é inválido: use %3.")
                               .arg(c.Sessao.sslMode, arquivo, modos.join(QStringLiteral(", "))));
  // No password is read from [Sessao]; the parameters leave here with an empty one.
  c.Sessao.password.clear();
  c.Sessao.connectTimeoutSeconds = LimiteConexaoSegundos;

  const QString suporte = QStringLiteral("Suporte");
  c.SuporteEndereco = valor(suporte, QStringLiteral("Endereco"));
  c.SuporteSha256 = valor(suporte, QStringLiteral("Sha256"));
  c.SuporteTelefone = valor(suporte, QStringLiteral("Telefone"));
  bool mbOk = false;
  const qint64 mb = valor(suporte, QStringLiteral("TamanhoMaximoMB")).toLongLong(&mbOk);
  // A missing, non-numeric or out-of-range size is ignored and the member keeps its default,
  // unlike the port, which throws. A value of 50 becomes 52428800 bytes; the ceiling of 1048576 MB
  // keeps the product far inside a qint64.
  if (mbOk && mb > 0 && mb <= 1024 * 1024) c.SuporteTamanhoMaximo = mb * 1024 * 1024;
  // Read without valor because spaces at the ends may belong to the password and must not be
  // trimmed.
  c.SenhaPadrao = ini.readString(QStringLiteral("Conexao"), QStringLiteral("SenhaPadrao")).left(kMaxValor);
  c.CepEndereco = valor(QStringLiteral("CEP"), QStringLiteral("Endereco"));
  return c;
}

// Reads this one key without checking the file's status or [Sessao], so the connection dialog can
// create Conexao.ini even when the rest of Velorin.ini would be refused by ler.
QString ConfVelorin::lerSenhaPadrao(const QString& caminho) {
  const ini::IniFile ini(caminho);
  return ini.readString(QStringLiteral("Conexao"), QStringLiteral("SenhaPadrao")).left(kMaxValor);
}

QString ConfConexao::caminhoPadrao() { return desktop::programFolder() + QStringLiteral("/Conexao.ini"); }

// The starting contents of a new Conexao.ini. The password must come in already scrambled, since
// it is stored as given.
ConfConexao ConfConexao::criacao(const QString& senhaEmbaralhada) {
  ConfConexao c;
  c.Server = QStringLiteral("localhost");
  c.Port = QStringLiteral("3306");
  c.Database = QStringLiteral("orvane");
  c.user = QStringLiteral("root");
  c.Password = senhaEmbaralhada;
  return c;
}

// Values come back as stored, neither trimmed nor validated, and Password is still scrambled.
ConfConexao ConfConexao::ler(const QString& caminho) {
  const ini::IniFile ini(caminho);
  ConfConexao c;
  c.Server = ini.readString(kConfig, QStringLiteral("Server"));
  c.Port = ini.readString(kConfig, QStringLiteral("Port"));
  c.Database = ini.readString(kConfig, QStringLiteral("Database"));
  c.user = ini.readString(kConfig, QStringLiteral("user"), QStringLiteral("root"));
  c.Password = ini.readString(kConfig, QStringLiteral("Password"));
  return c;
}

// Protocol and Library are written with fixed values and are not read back by ler.
void ConfConexao::gravar(const QString& caminho) const {
  ini::IniFile ini(caminho);
  ini.setOwnerOnly(true);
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

// An existing file is left untouched, so a remembered user code survives.
void ConfUser::criarSeAusente() {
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
  // Nine digits at most keep the code within a 32-bit integer (999999999 is below 2147483647). "
  // 42 " gives "42", while letters or ten digits give an empty text, the same as no remembered
  // user.
  static const QRegularExpression digitos(QStringLiteral("^[0-9]{1,9}$"));
  return digitos.match(codigo).hasMatch() ? codigo : QString();
}

// Does nothing when the file is absent. The code is not checked here; lerUsuario discards one of
// the wrong form.
void ConfUser::gravarUsuario(const QString& codigo) {
  if (!existe()) return;
  ini::IniFile ini(caminho());
  ini.setOwnerOnly(true);
  ini.writeString(kConfig, QStringLiteral("Usuario"), codigo);
}

}  // namespace velorin::core
