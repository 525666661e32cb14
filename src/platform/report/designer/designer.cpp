/*
 * Builds the modal window in which a report template is edited, previewed and saved. The
 * constructor loads the template into a document, which the scene and the property panel then
 * share. Commands change it through the document's edit(), under a step name for the undo stack,
 * and the document's signals keep the title and the commands' states in step. Text still pending
 * in the panel is committed before a save, a preview or closing, so that none of them works on an
 * older state. The runDesigner() functions open the window and tell whether the original path was
 * saved.
 */
#include "platform/report/designer/designer.h"

#include "platform/report/designer/designerproperties.h"
#include "platform/report/designer/designerscene.h"
#include "platform/report/designer/designerview.h"
#include "platform/report/designer/screenfit.h"
#include "platform/report/preview/preview.h"
#include "platform/report/engine/report.h"
#include "platform/report/engine/reporterror.h"
#include "platform/report/engine/template.h"
#include "platform/desktop/clock.h"
#include "platform/files/wholefile.h"
#include "platform/ui/actions.h"
#include "platform/ui/guard.h"
#include "platform/ui/prompts.h"

#include <QAction>
#include <QClipboard>
#include <QFile>
#include <QFileInfo>
#include <QGridLayout>
#include <QGuiApplication>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QSplitter>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace velorin::report {
namespace {

const QString kTitle = QStringLiteral("Designer de Relatórios");
const QString kFilter = QStringLiteral("Modelos de relatório (*.lrf);;Todos os arquivos (*)");

// The data source fields, dragged onto a band as texts that print them.
class FieldList : public QListWidget {
 public:
  explicit FieldList(QWidget* parent) : QListWidget(parent) {
    setObjectName(QStringLiteral("campos"));
    setDragEnabled(true);
    setDragDropMode(QAbstractItemView::DragOnly);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setToolTip(QStringLiteral("Arraste um campo para uma banda, ou dê um duplo clique para inseri-lo na banda escolhida."));
  }

 protected:
  // Two forms of the same field: the scene's own format carries the bare name, the plain text
  // carries the expression that prints it.
  QStringList mimeTypes() const override { return {DesignerScene::fieldMimeType(), QStringLiteral("text/plain")}; }
  QMimeData* mimeData(const QList<QListWidgetItem*>& items) const override {
    // A null result makes Qt start no drag. Otherwise the drag takes ownership of the returned
    // object.
    if (items.isEmpty()) return nullptr;
    auto* mime = new QMimeData;
    mime->setData(DesignerScene::fieldMimeType(), items.first()->text().toUtf8());
    mime->setText(fieldExpression(items.first()->text()));
    return mime;
  }
};

// A tool bar button of fixed text for an action whose text names the step it undoes or
// redoes, so that the buttons after it stay where they are; the step shows in its tip.
QToolButton* steadyButton(QAction* action, const QString& text, QWidget* parent) {
  auto* b = new QToolButton(parent);
  b->setObjectName(QStringLiteral("botao_") + action->objectName());
  b->setText(text);
  b->setToolButtonStyle(Qt::ToolButtonTextOnly);
  b->setAutoRaise(true);
  // Copies the action's state to the button. The changed signal reports later changes only, so it
  // is also called once by hand; with the button as the connection's context, the link ends when
  // the button is deleted.
  auto sync = [b, action] {
    b->setEnabled(action->isEnabled());
    b->setToolTip(action->text());
  };
  sync();
  QObject::connect(action, &QAction::changed, b, sync);
  QObject::connect(b, &QToolButton::clicked, action, &QAction::trigger);
  return b;
}

}  // namespace

// Loading comes before buildUi(), which hands the document to the scene and the panel.
// m_originalPath stays as given while m_path follows each save, so saveTo() can tell a save over
// the original from one elsewhere.
DesignerDialog::DesignerDialog(const QString& templatePath, DesignerSetup setup, QWidget* parent)
    : QDialog(parent), m_setup(std::move(setup)), m_originalPath(templatePath), m_path(templatePath) {
  setObjectName(QStringLiteral("designer"));
  setModal(true);
  setWindowFlag(Qt::WindowMaximizeButtonHint, true);
  loadFile();
  buildUi();
  // 1200 x 820 where the screen has room; within the available area of a smaller one.
  openWithinScreen(this, QSize(1200, 820));
  updateTitle();
  updateActions();
  m_view->setFocus(Qt::OtherFocusReason);
}

DesignerDialog::~DesignerDialog() {
  // The scene and the panel watch the document; they go first.
  delete m_view;
  // The view shows the scene and so goes before it. Each delete also takes the object out of its
  // parent's children, so Qt does not delete it a second time.
  delete m_scene;
  delete m_properties;
  delete m_doc;
}

Template DesignerDialog::newTemplate() const {
  Template t;
  Band header;
  header.kind = BandKind::PageHeader;
  header.height = 10;
  Band rows;
  rows.kind = BandKind::MasterData;
  rows.height = 6;
  if (!m_setup.sources.isEmpty()) {
    QStringList names = m_setup.sources.keys();
    // Sorted so that the data band gets the same source each time, whatever order the container
    // gives. Without sources the band is left with no data source.
    names.sort();
    rows.dataSource = names.first();
  }
  Band footer;
  footer.kind = BandKind::PageFooter;
  footer.height = 8;
  t.bands = {header, rows, footer};
  return t;
}

// A missing or blank file simply opens as a new template. A file that cannot be read or parsed
// opens as one too, but leaves two marks: m_loadProblem, which showEvent() tells the user, and
// m_unreadablePath, which makes saveTo() ask before replacing that file.
void DesignerDialog::loadFile() {
  Template t = newTemplate();
  if (QFile::exists(m_path)) {
    try {
      const QByteArray bytes = files::readWholeFile(m_path);
      // parseTemplate() throws before the assignment takes place, so `t` is still the new template
      // when a handler below ends.
      if (!bytes.trimmed().isEmpty()) t = parseTemplate(bytes, m_path);
    } catch (const files::FileError& e) {
      m_loadProblem = templateFileErrorText(e);
      m_unreadablePath = m_path;
    } catch (const ReportError& e) {
      m_loadProblem = e.text();
      m_unreadablePath = m_path;
    }
  }
  m_doc = new DesignerDocument(std::move(t), this);
}

QAction* DesignerDialog::makeAction(const char* name, const QString& text, const QKeySequence& key) {
  return ui::addWindowAction(this, QLatin1String(name), text, key);
}

// Commands are found by the names given in buildUi(). updateActions() passes over a name it does
// not find, so one changed in a single place would quietly stop being enabled and disabled.
QAction* DesignerDialog::action(const QString& name) const { return ui::windowAction(this, name); }

// The order matters: the fields are gathered first because the panel and the list take them, the
// actions are made before the menus and the tool bar that share them, and the signals that lead to
// updateActions() are connected last. The constructor calls updateActions() once afterwards for
// the starting state.
void DesignerDialog::buildUi() {
  QStringList fields;
  QStringList sources = m_setup.sources.keys();
  sources.sort();
  // Fields of all sources go into one list, by sorted source name. A name found in two sources
  // appears once, and a null source is passed over.
  for (const QString& name : sources)
    if (DataSource* src = m_setup.sources.value(name))
      for (const QString& f : src->fieldNames())
        if (!fields.contains(f) && isUsableFieldName(f)) fields << f;

  m_scene = new DesignerScene(*m_doc, this);
  m_view = new DesignerView(m_scene, this);
  m_properties = new DesignerProperties(*m_doc, fields, sources, this);
  m_fields = new FieldList(this);
  m_fields->addItems(fields);
  m_status = new QLabel(this);
  m_status->setObjectName(QStringLiteral("status"));
  // Only the short notice; the reason itself is shown in a box by showEvent().
  if (!m_loadProblem.isEmpty())
    m_status->setText(QStringLiteral("O arquivo não pôde ser lido; um modelo novo foi aberto e o arquivo fica como está."));

  // ---- actions ----
  QAction* save = makeAction("salvar", QStringLiteral("Salvar"), QKeySequence::Save);
  QAction* saveAs = makeAction("salvar_como", QStringLiteral("Salvar como..."), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_S));
  QAction* preview = makeAction("visualizar", QStringLiteral("Visualizar"), QKeySequence(Qt::CTRL | Qt::Key_R));
  QAction* close = makeAction("fechar", QStringLiteral("Fechar"));
  // The local actions hide the methods of the same name, hence the explicit this-> in these
  // lambdas.
  connect(save, &QAction::triggered, this, [this] { this->save(); });
  connect(saveAs, &QAction::triggered, this, [this] { this->saveAs(); });
  connect(preview, &QAction::triggered, this, &DesignerDialog::preview);
  // Closing goes through reject(), as Esc and the window's close button do in a QDialog, so each
  // way out asks about unsaved changes.
  connect(close, &QAction::triggered, this, &DesignerDialog::reject);

  // The undo stack makes these two actions and keeps their text and enabled state current. They do
  // not pass through makeAction(), so their name, shortcut and place in the dialog are set here.
  QAction* undo = m_doc->undoStack().createUndoAction(this, QStringLiteral("Desfazer"));
  undo->setObjectName(QStringLiteral("desfazer"));
  undo->setShortcut(QKeySequence::Undo);
  QDialog::addAction(undo);
  QAction* redo = m_doc->undoStack().createRedoAction(this, QStringLiteral("Refazer"));
  redo->setObjectName(QStringLiteral("refazer"));
  // Both usual keys are given outright, because the standard redo key differs between platforms.
  redo->setShortcuts({QKeySequence(Qt::CTRL | Qt::Key_Y), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z)});
  QDialog::addAction(redo);
  QAction* cut = makeAction("recortar", QStringLiteral("Recortar"), QKeySequence::Cut);
  QAction* copy = makeAction("copiar", QStringLiteral("Copiar"), QKeySequence::Copy);
  QAction* paste = makeAction("colar", QStringLiteral("Colar"), QKeySequence::Paste);
  QAction* remove = makeAction("excluir", QStringLiteral("Excluir"), QKeySequence::Delete);
  QAction* all = makeAction("selecionar_tudo", QStringLiteral("Selecionar tudo"), QKeySequence::SelectAll);
  connect(cut, &QAction::triggered, this, [this] {
    // The copy must come first, as the removal takes away the objects it reads.
    this->copy();
    removeSelected(QStringLiteral("recortar"));
  });
  connect(copy, &QAction::triggered, this, &DesignerDialog::copy);
  connect(paste, &QAction::triggered, this, &DesignerDialog::paste);
  connect(remove, &QAction::triggered, this, [this] { removeSelected(QStringLiteral("excluir")); });
  connect(all, &QAction::triggered, this, &DesignerDialog::selectAll);

  QAction* text = makeAction("inserir_texto", QStringLiteral("Texto"));
  QAction* field = makeAction("inserir_campo", QStringLiteral("Campo"));
  QAction* picture = makeAction("inserir_figura", QStringLiteral("Figura"));
  QAction* line = makeAction("inserir_linha", QStringLiteral("Linha"));
  QAction* rect = makeAction("inserir_retangulo", QStringLiteral("Retângulo"));
  text->setToolTip(QStringLiteral("Insere um texto: clique na banda onde ele fica."));
  field->setToolTip(QStringLiteral("Insere o campo escolhido na lista na banda escolhida."));
  picture->setToolTip(QStringLiteral("Insere uma figura do campo escolhido na lista: clique na banda onde ela fica."));
  // Texts, pictures, lines and rectangles wait for a click on the page, whereas a field goes
  // straight into the band targetBand() picks.
  connect(text, &QAction::triggered, this, [this] { startInsert(ReportObject::Kind::Text, QStringLiteral("inserir texto")); });
  connect(field, &QAction::triggered, this, [this] {
    // No field is assumed here: without a choice in the list the user is asked to make one, while
    // startInsert() falls back on the first field for a picture.
    if (QListWidgetItem* item = m_fields->currentItem()) insertField(item->text());
    else ui::information(QStringLiteral("Escolha um campo na lista."));
  });
  connect(picture, &QAction::triggered, this, [this] { startInsert(ReportObject::Kind::Picture, QStringLiteral("inserir figura")); });
  connect(line, &QAction::triggered, this, [this] { startInsert(ReportObject::Kind::Line, QStringLiteral("inserir linha")); });
  connect(rect, &QAction::triggered, this, [this] { startInsert(ReportObject::Kind::Rect, QStringLiteral("inserir retângulo")); });

  QAction* left = makeAction("alinhar_esquerda", QStringLiteral("Alinhar à esquerda"));
  QAction* right = makeAction("alinhar_direita", QStringLiteral("Alinhar à direita"));
  QAction* top = makeAction("alinhar_topo", QStringLiteral("Alinhar pelo topo"));
  QAction* bottom = makeAction("alinhar_base", QStringLiteral("Alinhar pela base"));
  QAction* front = makeAction("trazer_frente", QStringLiteral("Trazer para a frente"));
  QAction* back = makeAction("enviar_tras", QStringLiteral("Enviar para trás"));
  connect(left, &QAction::triggered, this, [this] { align(AlignEdge::Left, QStringLiteral("alinhar à esquerda")); });
  connect(right, &QAction::triggered, this, [this] { align(AlignEdge::Right, QStringLiteral("alinhar à direita")); });
  connect(top, &QAction::triggered, this, [this] { align(AlignEdge::Top, QStringLiteral("alinhar pelo topo")); });
  connect(bottom, &QAction::triggered, this, [this] { align(AlignEdge::Bottom, QStringLiteral("alinhar pela base")); });
  connect(front, &QAction::triggered, this, [this] {
    // The selection is handed over with the template because objects are selected by band and
    // index, and a new order can change an index.
    m_doc->edit(QStringLiteral("trazer para a frente"), [](Template& t, Selection& s) { bringToFront(t, s); });
  });
  connect(back, &QAction::triggered, this, [this] {
    m_doc->edit(QStringLiteral("enviar para trás"), [](Template& t, Selection& s) { sendToBack(t, s); });
  });

  QMenu* bandMenu = new QMenu(QStringLiteral("Adicionar banda"), this);
  for (BandKind kind : bandKinds()) {
    // Made without a name because this one is put together at run time; updateActions() looks for
    // the same "banda_" text and kind name.
    QAction* a = makeAction("", bandKindTitle(kind));
    a->setObjectName(QStringLiteral("banda_") + bandKindName(kind));
    connect(a, &QAction::triggered, this, [this, kind] { addBand(kind); });
    bandMenu->addAction(a);
  }
  QAction* removeBandAction = makeAction("remover_banda", QStringLiteral("Remover banda"));
  connect(removeBandAction, &QAction::triggered, this, &DesignerDialog::removeBand);

  QAction* zoomIn = makeAction("ampliar", QStringLiteral("Ampliar"), QKeySequence::ZoomIn);
  QAction* zoomOut = makeAction("reduzir", QStringLiteral("Reduzir"), QKeySequence::ZoomOut);
  QAction* zoomReal = makeAction("tamanho_real", QStringLiteral("Tamanho real"), QKeySequence(Qt::CTRL | Qt::Key_0));
  // The two steps are inverse factors: from 1.0, one step in gives 1.25 and one step out gives 1.0
  // again.
  connect(zoomIn, &QAction::triggered, this, [this] { m_view->setZoom(m_view->zoom() * 1.25); });
  connect(zoomOut, &QAction::triggered, this, [this] { m_view->setZoom(m_view->zoom() / 1.25); });
  QAction* fitWidth = makeAction("largura_pagina", QStringLiteral("Largura da página"), QKeySequence(Qt::CTRL | Qt::Key_W));
  connect(zoomReal, &QAction::triggered, this, [this] { m_view->setZoom(1.0); });
  connect(fitWidth, &QAction::triggered, this, [this] { m_view->fitWidth(); });

  // ---- menus and tool bar ----
  auto* menuBar = new QMenuBar(this);
  QMenu* fileMenu = menuBar->addMenu(QStringLiteral("Arquivo"));
  fileMenu->addActions({save, saveAs});
  fileMenu->addSeparator();
  fileMenu->addAction(preview);
  fileMenu->addSeparator();
  fileMenu->addAction(close);
  QMenu* editMenu = menuBar->addMenu(QStringLiteral("Editar"));
  editMenu->addActions({undo, redo});
  editMenu->addSeparator();
  editMenu->addActions({cut, copy, paste, remove});
  editMenu->addSeparator();
  editMenu->addAction(all);
  QMenu* insertMenu = menuBar->addMenu(QStringLiteral("Inserir"));
  insertMenu->addActions({text, field, picture, line, rect});
  QMenu* arrangeMenu = menuBar->addMenu(QStringLiteral("Organizar"));
  arrangeMenu->addActions({left, right, top, bottom});
  arrangeMenu->addSeparator();
  arrangeMenu->addActions({front, back});
  QMenu* bands = menuBar->addMenu(QStringLiteral("Bandas"));
  bands->addMenu(bandMenu);
  bands->addAction(removeBandAction);
  QMenu* viewMenu = menuBar->addMenu(QStringLiteral("Exibir"));
  viewMenu->addActions({zoomIn, zoomOut, zoomReal, fitWidth});

  auto* toolbar = new QToolBar(this);
  toolbar->setObjectName(QStringLiteral("barra"));
  toolbar->setToolButtonStyle(Qt::ToolButtonTextOnly);
  toolbar->addActions({save, preview});
  toolbar->addSeparator();
  toolbar->addWidget(steadyButton(undo, QStringLiteral("Desfazer"), toolbar));
  toolbar->addWidget(steadyButton(redo, QStringLiteral("Refazer"), toolbar));
  toolbar->addSeparator();
  toolbar->addActions({text, field, picture, line, rect});
  toolbar->addSeparator();
  toolbar->addActions({copy, paste, remove});
  toolbar->addSeparator();
  toolbar->addActions({zoomIn, zoomOut, fitWidth});

  // ---- panes ----
  auto* fieldsPane = new QWidget(this);
  auto* fieldsLayout = new QVBoxLayout(fieldsPane);
  fieldsLayout->setContentsMargins(4, 4, 4, 4);
  auto* fieldsLabel = new QLabel(QStringLiteral("Campos"), fieldsPane);
  QFont bold = fieldsLabel->font();
  bold.setBold(true);
  fieldsLabel->setFont(bold);
  fieldsLayout->addWidget(fieldsLabel);
  fieldsLayout->addWidget(m_fields, 1);

  auto* pagePane = new QWidget(this);
  auto* grid = new QGridLayout(pagePane);
  grid->setContentsMargins(0, 0, 0, 0);
  grid->setSpacing(0);
  auto* corner = new QWidget(pagePane);
  // An empty square for the cell where the two rulers meet, so that each ruler lies along the
  // view's own edge.
  corner->setFixedSize(22, 22);
  grid->addWidget(corner, 0, 0);
  grid->addWidget(new DesignerRuler(Qt::Horizontal, m_view, pagePane), 0, 1);
  grid->addWidget(new DesignerRuler(Qt::Vertical, m_view, pagePane), 1, 0);
  grid->addWidget(m_view, 1, 1);

  auto* splitter = new QSplitter(this);
  splitter->addWidget(fieldsPane);
  splitter->addWidget(pagePane);
  splitter->addWidget(m_properties);
  // Pane 1, the page, takes the width gained when the window grows; the fields and the properties
  // keep theirs. The sizes below add up to 1200, the width the constructor asks for.
  splitter->setStretchFactor(1, 1);
  splitter->setSizes({160, 720, 320});

  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 4);
  layout->setSpacing(0);
  layout->setMenuBar(menuBar);
  layout->addWidget(toolbar);
  layout->addWidget(splitter, 1);
  layout->addWidget(m_status);

  connect(m_fields, &QListWidget::itemDoubleClicked, this, [this](QListWidgetItem* item) { insertField(item->text()); });
  connect(m_scene, &DesignerScene::editRequested, m_properties, &DesignerProperties::focusText);
  // Removes the hint that startInsert() put there.
  connect(m_scene, &DesignerScene::insertFinished, m_status, [this] { m_status->clear(); });
  // Follows the undo stack's clean mark, so undoing back to the saved state also takes the "*" out
  // of the title.
  connect(&m_doc->undoStack(), &QUndoStack::cleanChanged, this, &DesignerDialog::updateTitle);
  connect(m_doc, &DesignerDocument::selectionChanged, this, &DesignerDialog::updateActions);
  connect(m_doc, &DesignerDocument::templateChanged, this, &DesignerDialog::updateActions);
  // The clipboard can change from outside this window, and "Colar" depends on what it holds.
  connect(QGuiApplication::clipboard(), &QClipboard::dataChanged, this, &DesignerDialog::updateActions);
}

void DesignerDialog::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  // A window may be shown more than once; the fitting and the message belong to the first time
  // only. The fitting waits until here because the view has no final width in the constructor.
  if (m_shown) return;
  m_shown = true;
  m_view->fitWidth();
  if (m_loadProblem.isEmpty()) return;
  // Once the designer is on screen, so that the box stands over it.
  QTimer::singleShot(0, this, [this] {
    ui::error(kTitle, m_loadProblem + QStringLiteral("\n\nO designer abriu um modelo novo. O arquivo só será substituído se você salvar e confirmar."));
  });
}

bool DesignerDialog::isModified() const { return m_doc->isModified(); }

QString DesignerDialog::statusText() const { return m_status->text(); }

void DesignerDialog::updateTitle() {
  const QString name = QFileInfo(m_path).fileName();
  // The three texts go in with one arg() call, so a file name that holds "%2" is not taken for a
  // placeholder.
  setWindowTitle(QStringLiteral("%1%2 - %3").arg(name, isModified() ? QStringLiteral("*") : QString(), kTitle));
}

// Runs after each change of template, selection or clipboard. align() and the two ordering
// commands do not check for an empty selection themselves, so disabling them here is what keeps
// them from adding an empty step.
void DesignerDialog::updateActions() {
  const Template& t = m_doc->templ();
  const Selection& s = m_doc->selection();
  const bool objects = !s.objects.empty();
  for (const char* name : {"recortar", "copiar", "excluir", "alinhar_esquerda", "alinhar_direita", "alinhar_topo",
                           "alinhar_base", "trazer_frente", "enviar_tras"})
    if (QAction* a = action(QLatin1String(name))) a->setEnabled(objects);
  if (QAction* a = action(QStringLiteral("remover_banda"))) a->setEnabled(s.band >= 0);
  const QMimeData* clip = QGuiApplication::clipboard()->mimeData();
  // mimeData() may be null, hence the test on `clip`. Pasting also needs a band to paste into,
  // which an empty template lacks.
  if (QAction* a = action(QStringLiteral("colar"))) a->setEnabled(clip && clip->hasFormat(objectsMimeType()) && !t.bands.empty());
  for (BandKind kind : bandKinds())
    if (QAction* a = action(QStringLiteral("banda_") + bandKindName(kind))) a->setEnabled(canAddBand(t, kind));
}

// The band for a new field or pasted objects, by falling preference: that of the first selected
// object, the selected band, the first data band, band 0. The result is -1 only when the template
// has no bands, which callers must check before using it as an index.
int DesignerDialog::targetBand() const {
  const Template& t = m_doc->templ();
  const Selection& s = m_doc->selection();
  if (!s.objects.empty()) return s.objects.front().band;
  if (s.band >= 0) return s.band;
  for (int b = 0; b < static_cast<int>(t.bands.size()); ++b)
    if (t.bands[static_cast<size_t>(b)].kind == BandKind::MasterData) return b;
  return t.bands.empty() ? -1 : 0;
}

void DesignerDialog::insertField(const QString& field) {
  const int band = targetBand();
  if (band < 0) {
    ui::information(QStringLiteral("Adicione uma banda ao modelo antes de inserir campos."));
    return;
  }
  const Template& t = m_doc->templ();
  ReportObject o = fieldObject(field);
  // Beside the objects already on the band's first line, or at its start when there is no room.
  double x = 0;
  // An object counts when its upper edge lies above the new field's lower edge. min and max find
  // the real edges even where a width or height is negative.
  for (const ReportObject& other : t.bands[static_cast<size_t>(band)].objects)
    if (std::min(other.y, other.y + other.height) < o.height) x = std::max(x, std::max(other.x, other.x + other.width));
  // Rounded up before the gap is added: if the objects end at 37.4, the field starts at 38 plus
  // one grid step. When it would then pass the content width it goes to 0, where it may cover
  // another object.
  x = std::ceil(x);
  if (x > 0) x += DesignerScene::kGrid;
  o.x = x + o.width <= contentWidth(t) ? x : 0;
  o.y = 0;
  m_doc->edit(QStringLiteral("inserir campo %1").arg(field), [&](Template& tt, Selection& s) { insertObjects(tt, s, band, {o}); });
  // Gives the keyboard back to the page, so that the next keys act on the new object and not on
  // the field list.
  m_view->setFocus(Qt::OtherFocusReason);
}

// Nothing enters the document yet: the scene holds the prepared object until the user clicks a
// band, and the step text goes along for that moment. A picture takes the chosen field, else the
// first in the list, else an empty name.
void DesignerDialog::startInsert(ReportObject::Kind kind, const QString& stepText) {
  QString field;
  if (kind == ReportObject::Kind::Picture) {
    if (QListWidgetItem* item = m_fields->currentItem()) field = item->text();
    else if (m_fields->count() > 0) field = m_fields->item(0)->text();
  }
  m_scene->startInsert(newObject(kind, field), stepText);
  m_status->setText(QStringLiteral("Clique na banda onde o objeto fica (Esc desiste)."));
  m_view->setFocus(Qt::OtherFocusReason);
}

void DesignerDialog::copy() {
  const QByteArray bytes = objectsToMime(m_doc->templ(), m_doc->selection().objects);
  // Nothing to copy leaves the clipboard as it was.
  if (bytes.isEmpty()) return;
  auto* mime = new QMimeData;
  mime->setData(objectsMimeType(), bytes);
  // The clipboard takes ownership of the object, which must not be deleted here.
  QGuiApplication::clipboard()->setMimeData(mime);
  updateActions();
}

void DesignerDialog::paste() {
  const QMimeData* clip = QGuiApplication::clipboard()->mimeData();
  if (!clip) return;
  // When the clipboard lacks this format, data() gives an empty array; the test on `objects` below
  // then ends the paste without a step.
  std::vector<ReportObject> objects = objectsFromMime(clip->data(objectsMimeType()));
  const int band = targetBand();
  if (objects.empty() || band < 0) return;
  offsetPasted(m_doc->templ().bands[static_cast<size_t>(band)], objects);
  // The lambda moves the list out and refers to local variables, so it can serve one call only,
  // made before edit() returns.
  m_doc->edit(QStringLiteral("colar"), [&](Template& t, Selection& s) { insertObjects(t, s, band, std::move(objects)); });
}

void DesignerDialog::removeSelected(const QString& stepText) {
  // Keeps a delete without selected objects from becoming an undo step.
  if (m_doc->selection().objects.empty()) return;
  m_doc->edit(stepText, [](Template& t, Selection& s) { deleteObjects(t, s); });
}

void DesignerDialog::selectAll() {
  const Template& t = m_doc->templ();
  Selection s;
  for (int b = 0; b < static_cast<int>(t.bands.size()); ++b)
    for (int i = 0; i < static_cast<int>(t.bands[static_cast<size_t>(b)].objects.size()); ++i) s.objects.push_back({b, i});
  // The selected band is that of the first object, or -1 when the template has no objects, even if
  // a band was selected before. setSelection() is used in place of edit() because the template
  // does not change.
  s.band = s.objects.empty() ? -1 : s.objects.front().band;
  m_doc->setSelection(s);
}

void DesignerDialog::align(AlignEdge edge, const QString& stepText) {
  m_doc->edit(stepText, [edge](Template& t, Selection& s) { alignObjects(t, s.objects, edge); });
}

void DesignerDialog::addBand(BandKind kind) {
  const Template& t = m_doc->templ();
  // Checked again although updateActions() disables the command, so that a direct call cannot add
  // a band the template does not admit.
  if (!canAddBand(t, kind)) {
    ui::information(QStringLiteral("O modelo já tem uma banda de dados."));
    return;
  }
  Band band;
  band.kind = kind;
  band.height = kind == BandKind::MasterData ? 6 : 10;
  band.keepWithData = kind == BandKind::GroupHeader;
  if (kind == BandKind::MasterData) {
    QStringList names = m_setup.sources.keys();
    names.sort();
    if (!names.isEmpty()) band.dataSource = names.first();
  }
  if (kind == BandKind::GroupHeader || kind == BandKind::GroupFooter) {
    // A group band starts with the chosen field, else the first in the list. With no fields at
    // all, a header still gets the name "campo", while a footer keeps the default.
    if (m_fields->currentItem()) band.groupField = m_fields->currentItem()->text();
    else if (m_fields->count() > 0) band.groupField = m_fields->item(0)->text();
    else if (kind == BandKind::GroupHeader) band.groupField = QStringLiteral("campo");
  }
  m_doc->edit(QStringLiteral("adicionar banda"), [&](Template& tt, Selection& s) {
    // The report:: prefix is needed because the method of the same name hides the free function.
    // The new band becomes the selection, with no objects selected.
    const int at = report::addBand(tt, band);
    s = Selection{{}, at};
  });
}

void DesignerDialog::removeBand() {
  const int band = m_doc->selection().band;
  if (band < 0) return;
  m_doc->edit(QStringLiteral("remover banda"), [band](Template& t, Selection& s) {
    report::removeBand(t, s, band);
    // Object selections hold band indexes, which shift on removal: without band 1, the former band
    // 2 becomes band 1. Kept entries could point at the wrong objects or past the end.
    s.objects.clear();
  });
}

// Commits, checks, asks, writes, and only then changes its own state. Each early return leaves the
// path and the clean mark as they were, so the document still counts as modified and reject()
// knows to stay open.
bool DesignerDialog::saveTo(const QString& path) {
  m_properties->commitPending();
  const QString problem = checkTemplate(m_doc->templ(), path);
  if (!problem.isEmpty()) {
    ui::error(QStringLiteral("Salvar"), problem);
    return false;
  }
  // Asked only when the target is the very file that could not be read. Comparing QFileInfo
  // objects compares locations, so another spelling of the path is recognised too.
  if (!m_unreadablePath.isEmpty() && QFileInfo(path) == QFileInfo(m_unreadablePath) &&
      !ui::confirm(QStringLiteral("Salvar"),
                   QStringLiteral("O arquivo %1 não pôde ser lido como modelo de relatório.\n\nSubstituí-lo pelo modelo do designer?")
                       .arg(path)))
    return false;
  try {
    saveTemplateFile(m_doc->templ(), path);
  } catch (const ReportError& e) {
    ui::error(QStringLiteral("Salvar"), e.text());
    return false;
  }
  // Once set it stays set, even when later saves go to another path.
  if (QFileInfo(path) == QFileInfo(m_originalPath)) m_savedOriginal = true;
  // The file now holds a readable template, so later saves over it need no question.
  if (!m_unreadablePath.isEmpty() && QFileInfo(path) == QFileInfo(m_unreadablePath)) m_unreadablePath.clear();
  m_path = path;
  m_doc->undoStack().setClean();
  m_status->setText(QStringLiteral("Modelo salvo em %1.").arg(path));
  // setClean() signals only when the clean state changes. Saving an unchanged template under a new
  // name gives no signal, so the title is renewed by hand.
  updateTitle();
  return true;
}

bool DesignerDialog::save() { return saveTo(m_path); }

bool DesignerDialog::saveAs() {
  m_properties->commitPending();
  QString path = ui::saveFileName(QStringLiteral("Salvar como"), m_path, kFilter);
  if (path.isEmpty()) return false;
  // "ficha" becomes "ficha.lrf"; a name that already has a suffix, such as "ficha.txt", is kept.
  if (QFileInfo(path).suffix().isEmpty()) path += QStringLiteral(".lrf");
  return saveTo(path);
}

// Works on the template in memory, saved or not. A ReportError from the preparation is shown under
// this command's title; other exceptions pass on to ui::guarded().
void DesignerDialog::preview() {
  m_properties->commitPending();
  ui::guarded([this] {
    Report report;
    report.setTemplate(m_doc->templ(), m_path);
    // Read once, so that date and time belong to the same moment even around midnight.
    const QDateTime now = desktop::localNow();
    report.setToday(now.date(), now.time());
    for (auto it = m_setup.sources.cbegin(); it != m_setup.sources.cend(); ++it) report.setDataSource(it.key(), it.value());
    try {
      if (!prepareWithProgress(report, this)) return;
    } catch (const ReportError& e) {
      ui::error(QStringLiteral("Visualizar"), e.text());
      return;
    }
    // The caller's title comes first, then the template's own, then the file name.
    QString title = m_setup.previewTitle;
    if (title.isEmpty()) title = m_doc->templ().title;
    if (title.isEmpty()) title = QFileInfo(m_path).fileName();
    PreviewDialog dialog(report.prepared(), title, {}, this);
    // exec() returns only when the preview closes, so the local report outlives the dialog that
    // shows its pages.
    dialog.exec();
  });
}

void DesignerDialog::reject() {
  m_scene->cancelInsert();
  // Must come before isModified(): text still in the panel would otherwise not count as a change
  // and would be lost without a question.
  m_properties->commitPending();
  if (isModified()) {
    switch (ui::askYesNoCancel(kTitle, QStringLiteral("O modelo foi alterado. Deseja salvar as alterações?"))) {
      case ui::Answer::Yes:
        // A save that failed or was declined keeps the designer open, with the changes still in
        // it.
        if (!save()) return;
        break;
      case ui::Answer::No:
        break;
      case ui::Answer::Cancel:
        return;
    }
  }
  QDialog::reject();
}

// The result is about the original path alone: it does not tell whether changes made after that
// save were dropped, or whether the template was saved elsewhere.
bool runDesigner(const QString& templatePath, DesignerSetup setup, QWidget* parent) {
  DesignerDialog dialog(templatePath, std::move(setup), parent);
  dialog.exec();
  return dialog.savedOriginal();
}

bool runDesigner(const QString& templatePath, const QString& sourceName, DataSource* source, QWidget* parent,
                 const QString& previewTitle) {
  DesignerSetup setup;
  // A null source is left out, and the designer then opens with an empty field list. Otherwise
  // only the pointer is stored, so the source must live until this call returns.
  if (source) setup.sources.insert(sourceName, source);
  setup.previewTitle = previewTitle;
  return runDesigner(templatePath, std::move(setup), parent);
}

}  // namespace velorin::report
