// Reads the program's translation units with clang and writes down, one
// line each, what the reach check needs: where the program's functions and
// the fields of its records are defined, which function, variable or class
// refers to which, and how each field is used (read, written or both).
// `reach_facts units BUILD SRC` lists the program's sources from the build's
// compile_commands.json; `reach_facts facts BUILD SRC OUT FILE...` writes the
// facts of those sources to OUT; tools/reach_check/check reads them.
#include "clang/AST/ASTConsumer.h"
#include "clang/AST/ASTContext.h"
#include "clang/AST/ParentMapContext.h"
#include "clang/AST/RecursiveASTVisitor.h"
#include "clang/Basic/SourceManager.h"
#include "clang/Frontend/CompilerInstance.h"
#include "clang/Frontend/FrontendAction.h"
#include "clang/Index/USRGeneration.h"
#include "clang/Tooling/ArgumentsAdjusters.h"
#include "clang/Tooling/CompilationDatabase.h"
#include "clang/Tooling/JSONCompilationDatabase.h"
#include "clang/Tooling/Tooling.h"
#include "llvm/ADT/DenseMap.h"
#include "llvm/Support/FileSystem.h"
#include "llvm/Support/Path.h"
#include "llvm/Support/raw_ostream.h"

#include <cstdio>
#include <fstream>
#include <iostream>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <unordered_set>
#include <vector>

using namespace clang;

namespace {

// Runs a clang frontend action over each source and turns its syntax tree into tab-separated lines
// whose first letter gives the kind of fact. Factory makes an Action per source, the Action a
// Consumer, and the Consumer a Facts visitor for the finished tree. The visitor keeps a stack of
// owners (function, global variable or class), so a reference met in the walk is charged to the
// owner on top. Uses of fields through member expressions are queued and classified after the
// walk, because they need the parents of each expression. Factory holds the lines already written
// and the bodies already read, so a header shared by many sources is reported once.
std::string g_root;  // the source tree, with a trailing '/'

// The program's own sources: the tree less its tests, tools, benchmarks,
// fuzz harnesses and build folders.
bool IsProgramPath(llvm::StringRef path) {
  // The trailing '/' of g_root matters here: with root "/w/" the path "/w2/a.cpp" does not match,
  // and "/w/tests/a.cpp" leaves "tests/a.cpp", whose first part "tests" rules it out. An empty
  // path, which FileOf gives for code without a file, fails at this test too.
  if (!path.startswith(g_root)) return false;
  llvm::StringRef rest = path.drop_front(g_root.size());
  llvm::StringRef top = rest.split('/').first;
  return !(top == "tests" || top == "tools" || top == "bench" || top == "fuzz" || top.startswith("build") ||
           rest.find("/build/") != llvm::StringRef::npos);
}

// Paths are resolved before they are compared with g_root, which is resolved the same way, so a
// link in either does not break the prefix test. real_path returns an error code, true on failure,
// and the path then comes back as it was given.
std::string RealPath(llvm::StringRef path) {
  llvm::SmallString<256> out;
  if (llvm::sys::fs::real_path(path, out)) return path.str();
  return std::string(out.str());
}

// The values work as bits: kReadWrite (3) is kRead (1) and kWrite (2) together.
enum Use { kNone = 0, kRead = 1, kWrite = 2, kReadWrite = 3 };

// kNone would come out as "rw", so callers must drop it first, as ClassifyPending does. Access is
// called with kWrite or kReadWrite.
const char* UseName(int use) { return use == kRead ? "r" : use == kWrite ? "w" : "rw"; }

// False also for a type that is no pointer, which callers take as the cautious answer: both read
// and written.
bool PointsToConst(QualType t) {
  if (const auto* p = t->getAs<PointerType>()) return p->getPointeeType().isConstQualified();
  return false;
}

bool RefersToConst(QualType t) {
  if (const auto* r = t->getAs<ReferenceType>()) return r->getPointeeType().isConstQualified();
  return false;
}

// Made afresh for each translation unit, because its caches are keyed by pointers into that unit's
// tree. Lines go to `out`, while `seen` outlives the visitor and is shared by all units.
class Facts : public RecursiveASTVisitor<Facts> {
 public:
  using Base = RecursiveASTVisitor<Facts>;

  Facts(ASTContext& ctx, std::unordered_set<std::string>& out, std::unordered_set<std::string>& seen)
      : seen_(&seen), ctx_(ctx), sm_(ctx.getSourceManager()), out_(out) {}

  // Calls that depend on a template parameter are resolved only in the instances, so these are
  // walked as well as the pattern.
  bool shouldVisitTemplateInstantiations() const { return true; }
  // Implicit code holds real uses: generated constructors and assignments, and the hidden
  // variables of a range-for, which Classify looks for.
  bool shouldVisitImplicitCode() const { return true; }

  // Decides who owns the references below `d`: it notes the declaration, pushes its node, walks
  // the children and pops again. The early returns give true because false would stop the whole
  // traversal, not just skip this declaration.
  bool TraverseDecl(Decl* d) {
    if (!d) return true;
    bool pushed = false;
    if (auto* fd = dyn_cast<FunctionDecl>(d)) {
      // A library's own code reaches the program only through templates
      // the program instantiates.
      if (sm_.isInSystemHeader(fd->getLocation()) && !fd->isTemplateInstantiation()) return true;
      // A body met in an earlier source (a header's inline function, an
      // instance of a template) says the same again.
      if (fd->doesThisDeclarationHaveABody() && !InLambda(fd) && !seen_->insert(Node(fd)).second) return true;
      // A lambda's call operator gets no node of its own, so what its body refers to is charged to
      // the function or variable around it.
      if (!InLambda(fd)) {
        NoteFunction(fd);
        stack_.push_back(Node(fd));
        pushed = true;
      }
    } else if (auto* vd = dyn_cast<VarDecl>(d)) {
      // Locals, static ones included, push nothing: their initializers belong to the enclosing
      // function.
      if (IsGlobal(vd)) {
        NoteVariable(vd);
        stack_.push_back(Node(vd));
        pushed = true;
      }
    } else if (auto* field = dyn_cast<FieldDecl>(d)) {
      NoteField(field);
      // A default member initializer runs in every constructor of its class.
      stack_.push_back(ClassNode(field->getParent()));
      pushed = true;
    }
    // A record pushes no owner. Its methods and fields push their own when the walk below reaches
    // them.
    if (auto* rd = dyn_cast<CXXRecordDecl>(d)) NoteRecord(rd);
    bool result = Base::TraverseDecl(d);
    // The pop comes before the result is returned, whatever it is, so the stack is balanced even
    // when the walk is cut short.
    if (pushed) stack_.pop_back();
    return result;
  }

  // Member initializers are not member expressions, so VisitMemberExpr does not see them. With a
  // parameter n, `: count_(n)` gives a write by the constructor, while `: count_(0)` gives none.
  bool TraverseConstructorInitializer(CXXCtorInitializer* init) {
    if (init->isWritten() && init->isMemberInitializer()) {
      FieldDecl* field = init->getMember();
      const Expr* e = init->getInit();
      // A constant start value is no more a write than a default initializer.
      if (e && IsProgramDecl(field) && !IsConstantValue(e)) Access(FieldNode(field), kWrite);
    }
    // The base walk still has to run, since the initializer's own expression may call functions or
    // read other fields.
    return Base::TraverseConstructorInitializer(init);
  }

  bool VisitDeclRefExpr(DeclRefExpr* e) {
    ValueDecl* d = e->getDecl();
    if (auto* field = dyn_cast<FieldDecl>(d)) {
      // A pointer to member reaches the field by any road.
      if (IsProgramDecl(field)) Access(FieldNode(field), kReadWrite);
      return true;
    }
    // Refer passes over what is neither a function nor a global variable, such as locals,
    // parameters and enumerators.
    Refer(d);
    return true;
  }

  bool VisitMemberExpr(MemberExpr* e) {
    ValueDecl* d = e->getMemberDecl();
    if (auto* field = dyn_cast<FieldDecl>(d)) {
      // The owner is taken now, since the stack has moved on by the time ClassifyPending looks at
      // the expression.
      if (IsProgramDecl(field)) pending_.push_back({e, From(), FieldNode(field)});
      return true;
    }
    Refer(d);
    return true;
  }

  // Reads the library template instances the program's code used.
  void TraverseLibraryUses() {
    // A worklist: reading one instance can make Refer queue others. It ends because TraverseDecl
    // enters each body in seen_ and turns back at one already there, even if it was queued twice.
    while (!library_.empty()) {
      FunctionDecl* fd = library_.back();
      library_.pop_back();
      // An instance is its own owner, so nothing left on the stack may take its references.
      stack_.clear();
      TraverseDecl(fd);
    }
    stack_.clear();
  }

  // Classifies the field uses met in the traversal. The parent map it needs
  // covers only the program's own declarations, which keeps it small.
  void ClassifyPending() {
    // Has to run after both traversals, which fill pending_. An expression outside the scope set
    // here has no parents, so it classifies as kNone and gives no line.
    std::vector<Decl*> scope;
    for (Decl* d : ctx_.getTranslationUnitDecl()->decls())
      if (!sm_.isInSystemHeader(d->getLocation())) scope.push_back(d);
    ctx_.setTraversalScope(scope);
    for (const Pending& p : pending_) {
      int use = Classify(p.expr);
      // An access line reads: A, owner, field, then "r", "w" or "rw".
      if (use != kNone) Emit("A\t" + p.from + "\t" + p.field + "\t" + UseName(use));
    }
  }

  bool VisitOverloadExpr(OverloadExpr* e) {
    // The overload is not chosen yet, as in a template's pattern, so every candidate counts as
    // referred to. getUnderlyingDecl looks through using declarations to the function itself.
    for (NamedDecl* d : e->decls()) Refer(d->getUnderlyingDecl());
    return true;
  }

  bool VisitCXXConstructExpr(CXXConstructExpr* e) {
    // Construction names its constructor in no other expression, so without this the constructor
    // would seem unused.
    Refer(e->getConstructor());
    return true;
  }

  bool VisitCXXInheritedCtorInitExpr(CXXInheritedCtorInitExpr* e) {
    Refer(e->getConstructor());
    return true;
  }

  bool VisitCXXNewExpr(CXXNewExpr* e) {
    Refer(e->getOperatorNew());
    // The matching operator delete runs if the constructor throws. Either operator may be null,
    // which Refer accepts.
    Refer(e->getOperatorDelete());
    return true;
  }

  bool VisitCXXDeleteExpr(CXXDeleteExpr* e) {
    Refer(e->getOperatorDelete());
    QualType t = e->getDestroyedType();
    // The type is null when it depends on a template parameter, and asking for the destructor
    // needs a complete class, hence the tests before the edge is made.
    if (!t.isNull())
      if (const CXXRecordDecl* rd = t->getAsCXXRecordDecl())
        if (rd->hasDefinition())
          if (const CXXDestructorDecl* dtor = rd->getDestructor()) Refer(const_cast<CXXDestructorDecl*>(dtor));
    return true;
  }

  bool VisitOffsetOfExpr(OffsetOfExpr* e) {
    for (unsigned i = 0; i < e->getNumComponents(); ++i) {
      const OffsetOfNode& n = e->getComponent(i);
      // The kind is tested first because a component can also be an array index or a base, which
      // have no field. An offset allows any access later, so the field counts as read and written.
      if (n.getKind() == OffsetOfNode::Field && IsProgramDecl(n.getField()))
        Access(FieldNode(n.getField()), kReadWrite);
    }
    return true;
  }

  bool VisitInitListExpr(InitListExpr* e) {
    // A brace list can have two forms, as typed and as understood. Only the second lines its
    // values up with the fields and fills in those left out.
    if (!e->isSemanticForm()) return true;
    const RecordDecl* rd = e->getType().isNull() ? nullptr : e->getType()->getAsRecordDecl();
    if (!rd || !rd->isCompleteDefinition()) return true;
    // An aggregate made without a constructor is made all the same.
    Emit("E\t" + From() + "\t" + ClassNode(rd));
    // A union's list sets one field at most, so walking its fields in step with the values would
    // pair them wrongly.
    if (rd->isUnion()) {
      const FieldDecl* field = e->getInitializedFieldInUnion();
      if (field && e->getNumInits() > 0 && IsProgramDecl(field) && IsWrittenValue(e->getInit(0)))
        Access(FieldNode(field), kWrite);
      return true;
    }
    unsigned index = 0;
    // Values for base classes come first in the list. For `struct D : B { int x; int y; }` made as
    // `D{{}, 1}`, index starts at 1, so x takes the 1 and counts as written; y gets a filled-in
    // value and does not.
    if (const auto* cxx = dyn_cast<CXXRecordDecl>(rd)) index = cxx->getNumBases();
    for (const FieldDecl* field : rd->fields()) {
      // An unnamed bit-field has no value in the list, so it must not advance index.
      if (field->isUnnamedBitfield()) continue;
      if (index >= e->getNumInits()) break;
      const Expr* init = e->getInit(index++);
      if (IsProgramDecl(field) && IsWrittenValue(init)) Access(FieldNode(field), kWrite);
    }
    return true;
  }

 private:
  // --- names -------------------------------------------------------------

  std::string Usr(const Decl* d) {
    auto it = usr_.find(d);
    if (it != usr_.end()) return it->second;
    llvm::SmallString<128> buf;
    std::string s;
    // generateUSRForDecl returns true when it can make no name, so the negated test is the case of
    // success.
    if (!index::generateUSRForDecl(d, buf)) {
      s = std::string(buf.str());
    } else if (const auto* field = dyn_cast<FieldDecl>(d)) {
      // An unnamed member (an anonymous union) by its place in its record.
      s = Usr(field->getParent()) + "@FI@#" + std::to_string(field->getFieldIndex());
    } else {
      // The last resort is the node's address, which tells declarations apart within this unit.
      s = "?" + std::to_string(reinterpret_cast<uintptr_t>(d));
    }
    // Stored with a new lookup rather than through `it`, because the call for the parent above may
    // have grown the map and made `it` invalid.
    usr_[d] = s;
    return s;
  }

  std::string Node(const Decl* d) {
    // Every redeclaration leads to the same canonical one, so a header's declaration and the
    // definition elsewhere share one node.
    d = d->getCanonicalDecl();
    // Names of one file alone (an anonymous namespace, static) carry only
    // the file's base name: the path keeps two such files apart.
    if (const auto* nd = dyn_cast<NamedDecl>(d))
      if (!nd->isExternallyVisible() && !isa<FieldDecl>(nd) && !sm_.isInSystemHeader(nd->getLocation()))
        return Usr(d) + "@" + FileOf(nd->getLocation());
    return Usr(d);
  }
  // The prefix sets class nodes apart from the nodes of functions, variables and fields, which use
  // the bare name.
  std::string ClassNode(const RecordDecl* rd) { return "class:" + Node(rd); }
  std::string FieldNode(const FieldDecl* f) { return Node(f); }

  std::string FileOf(SourceLocation loc) {
    // Code made by a macro is placed where the macro is used, not where it is defined. A location
    // without a file entry gives an empty name, which IsProgramPath rejects.
    loc = sm_.getExpansionLoc(loc);
    FileID id = sm_.getFileID(loc);
    auto it = files_.find(id);
    if (it != files_.end()) return it->second;
    std::string name;
    if (const FileEntry* fe = sm_.getFileEntryForID(id)) name = RealPath(fe->getName());
    files_[id] = name;
    return name;
  }

  bool IsProgramDecl(const Decl* d) {
    // Cached for each declaration, as the same ones are asked about for nearly every reference.
    auto it = program_.find(d);
    if (it != program_.end()) return it->second;
    bool yes = IsProgramPath(FileOf(d->getLocation()));
    program_[d] = yes;
    return yes;
  }

  std::string Where(const Decl* d) {
    SourceLocation loc = sm_.getExpansionLoc(d->getLocation());
    std::string file = FileOf(loc);
    if (llvm::StringRef(file).startswith(g_root)) file = file.substr(g_root.size());
    return file + ":" + std::to_string(sm_.getExpansionLineNumber(loc));
  }

  static std::string Name(const NamedDecl* d) {
    std::string s;
    llvm::raw_string_ostream os(s);
    PrintingPolicy policy(d->getASTContext().getLangOpts());
    // Leaves out scopes that are not written in source, such as an anonymous namespace. The
    // setting after it keeps file positions out of the names of unnamed types.
    policy.SuppressUnwrittenScope = true;
    policy.AnonymousTagLocations = false;
    d->printQualifiedName(os, policy);
    os.flush();
    return s;
  }

  // The set drops repeats, so callers emit freely without checking whether a fact is already
  // known.
  void Emit(const std::string& line) { out_.insert(line); }

  // --- reachability ----------------------------------------------------

  static bool InLambda(const FunctionDecl* fd) {
    if (const auto* md = dyn_cast<CXXMethodDecl>(fd)) return md->getParent()->isLambda();
    return false;
  }

  static bool IsGlobal(const VarDecl* vd) {
    // Leaves namespace-scope variables and static data members. A static local has global storage
    // too, but is excluded so that it stays part of its function.
    return vd->hasGlobalStorage() && !vd->isStaticLocal() && !isa<ParmVarDecl>(vd) && !vd->isLocalVarDecl();
  }

  // "<top>" owns what is met outside any function, global variable or field, such as an expression
  // in a static_assert at namespace level.
  std::string From() { return stack_.empty() ? std::string("<top>") : stack_.back(); }

  // Writes an E line, user first and used second, for a function or a global variable. Null and
  // other declarations are ignored, so visitors may pass whatever they find.
  void Refer(Decl* d) {
    if (!d) return;
    if (auto* fd = dyn_cast<FunctionDecl>(d)) {
      std::string to = Node(fd);
      // A library template's instance is read when the program uses it: it
      // may construct or call the program's own types and functions.
      if (fd->isTemplateInstantiation() && sm_.isInSystemHeader(fd->getLocation()))
        if (const FunctionDecl* def = fd->getDefinition())
          if (!seen_->count(Node(def))) library_.push_back(const_cast<FunctionDecl*>(def));
      Emit("E\t" + From() + "\t" + to);
      // An instance of a template reaches the template's own definition.
      if (const FunctionDecl* pattern = fd->getTemplateInstantiationPattern())
        if (pattern != fd) Emit("E\t" + to + "\t" + Node(pattern));
    } else if (auto* vd = dyn_cast<VarDecl>(d)) {
      // A local variable can be used only from within its function, so it needs no node.
      if (IsGlobal(vd)) {
        std::string to = Node(vd);
        Emit("E\t" + From() + "\t" + to);
        if (const VarDecl* pattern = vd->getTemplateInstantiationPattern())
          if (pattern != vd) Emit("E\t" + to + "\t" + Node(pattern));
      }
    }
  }

  // Called for declarations without a body too: the constructor, destructor, virtual and override
  // lines are wanted even for a pure virtual method. The D line at the end is for bodies written
  // in the program's sources.
  void NoteFunction(FunctionDecl* fd) {
    std::string self = Node(fd);
    // The definition is listed under the pattern, so an instance in use must lead there by an
    // edge.
    if (const FunctionDecl* pattern = fd->getTemplateInstantiationPattern())
      if (pattern != fd) Emit("E\t" + self + "\t" + Node(pattern));
    // Entry points: main, and what the runtime calls by name or attribute
    // (the sanitizers' option hooks).
    if (fd->isMain() ||
        (fd->doesThisDeclarationHaveABody() && IsProgramDecl(fd) &&
         (fd->hasAttr<UsedAttr>() || fd->hasAttr<ConstructorAttr>() || fd->hasAttr<DestructorAttr>() ||
          (fd->isExternC() && fd->getIdentifier() && fd->getName().startswith("__")))))
      Emit("R\t" + self);
    // Links a method to its class: K for a constructor, X for a destructor or operator delete, V
    // for a virtual method, and O from a method to each one it directly overrides.
    if (auto* md = dyn_cast<CXXMethodDecl>(fd)) {
      const CXXRecordDecl* rd = md->getParent();
      std::string cls = ClassNode(rd);
      if (isa<CXXConstructorDecl>(md)) Emit("K\t" + self + "\t" + cls);
      else if (isa<CXXDestructorDecl>(md) || md->getOverloadedOperator() == OO_Delete ||
               md->getOverloadedOperator() == OO_Array_Delete)
        Emit("X\t" + self + "\t" + cls);
      if (md->isVirtual()) {
        Emit("V\t" + self + "\t" + cls);
        for (const CXXMethodDecl* base : md->overridden_methods()) Emit("O\t" + self + "\t" + Node(base));
      }
    }
    // Leaves out what nobody wrote a body for: plain declarations and generated, defaulted or
    // deleted functions.
    if (!fd->doesThisDeclarationHaveABody() || fd->isImplicit() || fd->isDefaulted() || fd->isDeleted()) return;
    // The pattern has the D line, so listing its instances would repeat one piece of source under
    // many names.
    if (fd->getTemplateInstantiationPattern() && fd->getTemplateInstantiationPattern() != fd) return;
    if (fd->getTemplateSpecializationKind() == TSK_ImplicitInstantiation) return;
    if (!IsProgramDecl(fd)) return;
    // The order of the tests decides: a virtual destructor is "dtor", not "virtual".
    const char* kind = isa<CXXConstructorDecl>(fd)  ? "ctor"
                       : isa<CXXDestructorDecl>(fd) ? "dtor"
                       : isa<CXXMethodDecl>(fd) && cast<CXXMethodDecl>(fd)->isVirtual() ? "virtual"
                                                                                          : "function";
    Emit("D\t" + self + "\t" + kind + "\t" + Where(fd) + "\t" + Name(fd));
  }

  void NoteVariable(VarDecl* vd) {
    // In a template's pattern the type and initializer may still be open, so only its instances
    // are judged.
    if (vd->getDeclContext()->isDependentContext()) return;
    std::string self = Node(vd);
    if (const VarDecl* pattern = vd->getTemplateInstantiationPattern())
      if (pattern != vd) Emit("E\t" + self + "\t" + Node(pattern));
    if (!vd->isThisDeclarationADefinition()) return;
    // Value-dependent initializers are ruled out before hasConstantInitialization, which has to
    // evaluate the expression. `int n = Load();` with an ordinary function is dynamic, `int n =
    // 5;` is not.
    bool dynamic = vd->getInit() && !vd->getType()->isDependentType() && !vd->getInit()->isValueDependent() &&
                   !vd->hasConstantInitialization();
    bool destroyed = false;
    // Arrays are looked through to their element type, so an array of objects with real
    // destructors counts like a single one.
    if (const CXXRecordDecl* rd = vd->getType()->getBaseElementTypeUnsafe()->getAsCXXRecordDecl())
      destroyed = rd->hasDefinition() && !rd->hasTrivialDestructor();
    // Such a variable runs code at program start or exit without anyone referring to it, so it is
    // a starting point (R) like main.
    if (dynamic || destroyed || vd->hasAttr<UsedAttr>()) Emit("R\t" + self);
  }

  void NoteRecord(CXXRecordDecl* rd) {
    if (!rd->isThisDeclarationADefinition() || !IsProgramDecl(rd)) return;
    std::string self = ClassNode(rd);
    Emit("C\t" + self + "\t" + Where(rd) + "\t" + Name(rd));
    // A B line leads from a class to each direct base; the P line below leads from a nested record
    // to the one around it.
    for (const CXXBaseSpecifier& base : rd->bases())
      if (const CXXRecordDecl* b = base.getType()->getAsCXXRecordDecl()) Emit("B\t" + self + "\t" + ClassNode(b));
    if (const auto* parent = dyn_cast<RecordDecl>(rd->getDeclContext())) Emit("P\t" + self + "\t" + ClassNode(parent));
  }

  void NoteField(FieldDecl* field) {
    if (!IsProgramDecl(field)) return;
    const RecordDecl* parent = field->getParent();
    // Fields of a class template's instance are left out here, as the pattern's own fields already
    // carry the F lines.
    if (const auto* cxx = dyn_cast<CXXRecordDecl>(parent))
      if (cxx->getTemplateInstantiationPattern()) return;
    Emit("F\t" + FieldNode(field) + "\t" + ClassNode(parent) + "\t" + Where(field) + "\t" + Name(field));
    // A record held by value is part of the record that holds it.
    const Type* t = field->getType()->getBaseElementTypeUnsafe();
    // Only arrays were stripped from the type, so `Cell cells[4]` gives an H line for Cell while
    // `Cell* cell` gives none.
    if (const auto* rd = t->getAsRecordDecl()) {
      if (rd->getDefinition() && IsProgramDecl(rd)) Emit("H\t" + ClassNode(parent) + "\t" + ClassNode(rd));
    }
  }

  // For uses whose kind is known on the spot. Those that depend on the surrounding expression go
  // through pending_ instead.
  void Access(const std::string& field, int use) { Emit("A\t" + From() + "\t" + field + "\t" + UseName(use)); }

  // --- how a field is used ------------------------------------------------

  // A brace initializer's written value sets the field, constant or not (a
  // table of tuning values); the ones it leaves out do not.
  static bool IsWrittenValue(const Expr* e) {
    if (!e) return false;
    e = e->IgnoreImplicit();
    if (const auto* list = dyn_cast<InitListExpr>(e)) {
      // One written value anywhere inside is enough: `{{}, {0}}` counts as written because of the
      // 0, `{{}, {}}` does not.
      for (const Expr* init : list->inits())
        if (IsWrittenValue(init)) return true;
      return false;  // {} of a record or an array: every value left out
    }
    // A constructor without arguments is what a left-out member of class type gets, so it does not
    // count as a written value.
    if (const auto* construct = dyn_cast<CXXConstructExpr>(e)) return construct->getNumArgs() > 0;
    return !isa<ImplicitValueInitExpr, CXXDefaultInitExpr, NoInitExpr>(e);
  }

  bool IsConstantValue(const Expr* e) {
    // Dependent expressions pass as constant, so a template's pattern reports no write that can
    // only be judged in its instances.
    if (!e || e->isValueDependent() || e->isTypeDependent()) return true;
    e = e->IgnoreImplicit();
    if (isa<ImplicitValueInitExpr, CXXDefaultInitExpr, NoInitExpr>(e)) return true;
    return e->isConstantInitializer(ctx_, false);
  }

  std::optional<DynTypedNode> Parent(const DynTypedNode& node) {
    DynTypedNodeList parents = ctx_.getParents(node);
    if (parents.empty()) return std::nullopt;
    // A node may have several parents; the first stands for all.
    return parents[0];
  }
  template <typename T>
  std::optional<DynTypedNode> Parent(const T* node) {
    return Parent(DynTypedNode::create(*node));
  }

  // Climbs to the nearest lambda or function, so a return inside a lambda gets the lambda's type,
  // not that of the function around it. The result is null when none is found within 256 steps.
  QualType ReturnTypeAt(const Stmt* s) {
    DynTypedNode node = DynTypedNode::create(*s);
    for (int guard = 0; guard < 256; ++guard) {
      DynTypedNodeList parents = ctx_.getParents(node);
      if (parents.empty()) return QualType();
      node = parents[0];
      if (const auto* le = node.get<LambdaExpr>()) return le->getCallOperator()->getReturnType();
      if (const auto* fd = node.get<FunctionDecl>()) return fd->getReturnType();
    }
    return QualType();
  }

  // Judges by the parameter's type alone, without looking into the callee: a copy or a const
  // reference reads, while a plain or rvalue reference may do both.
  int ForParam(QualType param) {
    if (param.isNull()) return kReadWrite;
    if (param->isLValueReferenceType()) return RefersToConst(param) ? kRead : kReadWrite;
    if (param->isRValueReferenceType()) return kReadWrite;
    return kRead;
  }

  QualType ParamType(const FunctionDecl* fd, const FunctionProtoType* proto, unsigned index) {
    if (fd) {
      if (index < fd->getNumParams()) return fd->getParamDecl(index)->getType();
      return QualType();  // a variadic argument is copied
    }
    if (proto && index < proto->getNumParams()) return proto->getParamType(index);
    return QualType();
  }

  // `e` is a call's argument: how does the callee use it?
  int AsArgument(const Expr* call, const Expr* e) {
    const FunctionDecl* fd = nullptr;
    const FunctionProtoType* proto = nullptr;
    llvm::ArrayRef<const Expr*> args;
    unsigned skip = 0;
    if (const auto* ce = dyn_cast<CallExpr>(call)) {
      fd = ce->getDirectCallee();
      // With no known callee, as in a call through a function pointer, the parameter types come
      // from the pointer's function type.
      if (!fd) {
        QualType t = ce->getCallee()->getType();
        if (const auto* p = t->getAs<PointerType>()) t = p->getPointeeType();
        proto = t->getAs<FunctionProtoType>();
      }
      args = llvm::makeArrayRef(ce->getArgs(), ce->getNumArgs());
      // In a member operator's call the object is argument 0 but has no parameter. For `a[i]`, i
      // is argument 1 and matches parameter 0.
      if (isa<CXXOperatorCallExpr>(ce) && fd && isa<CXXMethodDecl>(fd)) skip = 1;
    } else if (const auto* ce = dyn_cast<CXXConstructExpr>(call)) {
      fd = ce->getConstructor();
      args = llvm::makeArrayRef(ce->getArgs(), ce->getNumArgs());
    }
    for (unsigned i = 0; i < args.size(); ++i) {
      if (args[i] != e) continue;
      if (i < skip) return -1;  // the object of a member operator
      QualType param = ParamType(fd, proto, i - skip);
      // No parameter type means a variadic argument, which is passed as a copy.
      if (param.isNull()) return kRead;
      return ForParam(param);
    }
    // Reached when `e` is not among the arguments, for instance when it is the callee itself.
    return kReadWrite;
  }

  // `e` is a pointer to the field (its address, or its first element).
  int PointerUse(const Expr* e) {
    // Follows the pointer outward until something settles its use. Once it points to const it
    // counts as a read; once it is stored or passed on as non-const it is not followed further and
    // counts as both.
    if (PointsToConst(e->getType())) return kRead;
    for (int guard = 0; guard < 64; ++guard) {
      std::optional<DynTypedNode> p = Parent(e);
      if (!p) return kNone;
      if (const auto* pe = p->get<Expr>()) {
        if (isa<ParenExpr>(pe)) { e = pe; continue; }
        if (const auto* cast = dyn_cast<CastExpr>(pe)) {
          switch (cast->getCastKind()) {
            // Only the address is looked at, not the data, and that counts as a read.
            case CK_PointerToBoolean:
            case CK_PointerToIntegral: return kRead;
            case CK_ToVoid: return kNone;
            default: break;
          }
          if (PointsToConst(cast->getType())) return kRead;
          e = pe;
          continue;
        }
        // A pointer to non-const data handed to a call (a const one was
        // converted above).
        if (isa<CallExpr, CXXConstructExpr>(pe)) return kReadWrite;
        if (const auto* bo = dyn_cast<BinaryOperator>(pe)) {
          if (bo->isComparisonOp() || bo->isLogicalOp()) return kRead;
          // Pointer arithmetic gives another pointer into the same field, so the search goes on
          // from the sum.
          if (bo->isAdditiveOp()) { e = pe; continue; }
          if (bo->getOpcode() == BO_Assign && bo->getRHS() == e)
            return PointsToConst(bo->getLHS()->getType()) ? kRead : kReadWrite;
          if (bo->getOpcode() == BO_Comma) {
            // The left side of a comma is thrown away; the right side is the value of the whole
            // and is followed.
            if (bo->getLHS() == e) return kNone;
            e = pe;
            continue;
          }
          return kReadWrite;
        }
        // Back from pointer to lvalue: with `p[i]` or `*p` the use of that element decides.
        if (isa<ArraySubscriptExpr>(pe)) return Classify(pe);
        if (const auto* uo = dyn_cast<UnaryOperator>(pe)) {
          if (uo->getOpcode() == UO_Deref) return Classify(pe);
          if (uo->getOpcode() == UO_LNot) return kRead;
          return kReadWrite;
        }
        // An arrow on the pointer: a field reached through it is classified in its own
        // surroundings, a method by its signature.
        if (const auto* me = dyn_cast<MemberExpr>(pe)) {
          if (isa<FieldDecl>(me->getMemberDecl())) return Classify(pe);
          return MethodUse(me);
        }
        if (isa<ConditionalOperator>(pe)) { e = pe; continue; }
        return kReadWrite;
      }
      // The variable's later uses are not traced, so a pointer to non-const counts as both.
      if (const auto* vd = p->get<VarDecl>()) return PointsToConst(vd->getType()) ? kRead : kReadWrite;
      if (const auto* rs = p->get<ReturnStmt>()) {
        QualType t = ReturnTypeAt(rs);
        return !t.isNull() && PointsToConst(t) ? kRead : kReadWrite;
      }
      return kReadWrite;
    }
    return kReadWrite;
  }

  // `me` names a method on the field (or on something within it).
  int MethodUse(const MemberExpr* me) {
    const auto* md = dyn_cast<CXXMethodDecl>(me->getMemberDecl());
    if (!md) return kNone;
    // A static method does not touch the object it is called through.
    if (md->isStatic()) return kNone;
    if (md->isConst()) return kRead;
    // A non-const method that returns a reference may only hand out an element. `int v =
    // items_.front();` comes out as a read, `items_.front() = 1;` as a write. Operators are kept
    // out, because an assignment also returns a reference yet changes the object.
    if (md->getReturnType()->isReferenceType() && !md->isCopyAssignmentOperator() && !md->isMoveAssignmentOperator() &&
        !md->getOverloadedOperator()) {
      // at(), front() and the like: what is done with the element counts.
      std::optional<DynTypedNode> p = Parent(me);
      if (p)
        if (const auto* call = p->get<CXXMemberCallExpr>()) return Classify(call);
    }
    return kReadWrite;
  }

  // The use of the lvalue `e` (a field, or a part of one) by what encloses it.
  int Classify(const Expr* e) {
    for (int guard = 0; guard < 64; ++guard) {
      std::optional<DynTypedNode> p = Parent(e);
      if (!p) return kNone;  // inside a type: decltype, an array bound
      if (const auto* pe = p->get<Expr>()) {
        // These nodes hand the lvalue on unchanged. A field used as the condition of ?: has met a
        // value conversion before, so it has already returned kRead.
        if (isa<ParenExpr, ExprWithCleanups, CXXBindTemporaryExpr, ConstantExpr, MaterializeTemporaryExpr,
                ConditionalOperator, BinaryConditionalOperator, GenericSelectionExpr>(pe)) {
          e = pe;
          continue;
        }
        if (const auto* cast = dyn_cast<CastExpr>(pe)) {
          switch (cast->getCastKind()) {
            case CK_LValueToRValue: return kRead;
            case CK_ToVoid: return kNone;
            // Indexing an array field first turns it into a pointer. If that is all the decay is
            // for, the element is followed as an lvalue; otherwise the pointer has a life of its
            // own and PointerUse takes over.
            case CK_ArrayToPointerDecay: {
              std::optional<DynTypedNode> pp = Parent(pe);
              if (pp)
                if (const auto* sub = pp->get<ArraySubscriptExpr>())
                  if (sub->getBase()->IgnoreParens() == pe) {
                    e = sub;
                    continue;
                  }
              return PointerUse(pe);
            }
            case CK_NoOp:
            case CK_UncheckedDerivedToBase:
            case CK_DerivedToBase:
            case CK_BaseToDerived:
            case CK_LValueBitCast:
              // Still a glvalue means the same object under another type, so the climb goes on.
              // Otherwise a value was made from it.
              if (pe->isGLValue()) {
                e = pe;
                continue;
              }
              return kRead;
            default:
              if (isa<ExplicitCastExpr>(pe) && pe->isGLValue()) {
                e = pe;
                continue;
              }
              return kReadWrite;
          }
        }
        if (const auto* me = dyn_cast<MemberExpr>(pe)) {
          if (me->getBase() != e) return kRead;
          // An arrow goes through the pointer the field holds, so what changes is the pointee and
          // the field is just read.
          if (me->isArrow()) return kRead;
          if (isa<FieldDecl>(me->getMemberDecl())) {
            e = pe;
            continue;
          }
          return MethodUse(me);
        }
        if (isa<ArraySubscriptExpr>(pe)) {
          e = pe;
          continue;
        }
        if (const auto* uo = dyn_cast<UnaryOperator>(pe)) {
          switch (uo->getOpcode()) {
            case UO_PreInc:
            case UO_PreDec:
            case UO_PostInc:
            case UO_PostDec: return kReadWrite;
            case UO_AddrOf: return PointerUse(pe);
            case UO_Extension:
            case UO_Real:
            case UO_Imag: e = pe; continue;
            default: return kRead;
          }
        }
        if (const auto* bo = dyn_cast<BinaryOperator>(pe)) {
          if (bo->isAssignmentOp()) {
            // On the right side the field is read. On the left, `=` replaces the value without
            // looking at it, while `+=` and its like need the old one.
            if (bo->getLHS() != e) return kRead;
            return bo->isCompoundAssignmentOp() ? kReadWrite : kWrite;
          }
          if (bo->getOpcode() == BO_Comma) {
            if (bo->getLHS() == e) return kNone;
            e = pe;
            continue;
          }
          // In `obj.*member` the selected member is part of obj, so its use counts as that of obj.
          if (bo->getOpcode() == BO_PtrMemD) {
            e = pe;
            continue;
          }
          return kRead;
        }
        if (const auto* oc = dyn_cast<CXXOperatorCallExpr>(pe)) {
          const auto* md = dyn_cast_or_null<CXXMethodDecl>(oc->getDirectCallee());
          // Argument 0 of a member operator is the object it acts on; other operands, and all
          // operands of free operators, are judged by parameter type below.
          if (md && oc->getNumArgs() > 0 && oc->getArg(0) == e) {
            OverloadedOperatorKind op = oc->getOperator();
            // For class types assignment is a call, so this mirrors the built-in operators: `=`
            // writes, the compound ones do both.
            if (op == OO_Equal) return kWrite;
            if (op == OO_PlusEqual || op == OO_MinusEqual || op == OO_StarEqual || op == OO_SlashEqual ||
                op == OO_PercentEqual || op == OO_AmpEqual || op == OO_PipeEqual || op == OO_CaretEqual ||
                op == OO_LessLessEqual || op == OO_GreaterGreaterEqual || op == OO_PlusPlus || op == OO_MinusMinus)
              return kReadWrite;
            if (md->isConst()) return kRead;
            if (md->getReturnType()->isReferenceType()) {
              e = pe;  // operator[] and the like: the element's use counts
              continue;
            }
            return kReadWrite;
          }
          int use = AsArgument(pe, e);
          return use < 0 ? kReadWrite : use;
        }
        if (isa<CallExpr, CXXConstructExpr>(pe)) {
          int use = AsArgument(pe, e);
          return use < 0 ? kReadWrite : use;
        }
        // Operands of sizeof, typeid and noexcept count as no use, since they ask about the
        // expression rather than use its value.
        if (isa<UnaryExprOrTypeTraitExpr, CXXTypeidExpr, CXXNoexceptExpr>(pe)) return kNone;
        if (isa<CXXStdInitializerListExpr>(pe)) return kRead;
        return kReadWrite;
      }
      if (const auto* vd = p->get<VarDecl>()) {
        QualType t = vd->getType();
        // A variable that is no reference takes a copy. A reference is judged by its constness
        // alone, as its later uses are not traced.
        if (!t->isReferenceType()) return kRead;
        // The hidden range variable is a reference to the whole container and would always look
        // like both. `for (const auto& x : items_)` is a read, `for (auto& x : items_)` is both.
        if (vd->isImplicit() && vd->getName().startswith("__range")) {
          // A range-for's own range: the loop variable tells the use.
          std::optional<DynTypedNode> ds = Parent(vd);
          // Two steps up: from the variable to its declaration statement, then to the loop.
          std::optional<DynTypedNode> fs = ds ? Parent(*ds) : std::nullopt;
          if (fs)
            if (const auto* loop = fs->get<CXXForRangeStmt>()) {
              QualType lt = loop->getLoopVariable()->getType();
              if (!lt->isReferenceType() || RefersToConst(lt)) return kRead;
              return kReadWrite;
            }
        }
        return RefersToConst(t) ? kRead : kReadWrite;
      }
      if (const auto* rs = p->get<ReturnStmt>()) {
        QualType t = ReturnTypeAt(rs);
        if (t.isNull() || !t->isReferenceType()) return kRead;
        return RefersToConst(t) ? kRead : kReadWrite;
      }
      if (const auto* init = p->get<CXXCtorInitializer>()) {
        if (init->isMemberInitializer()) {
          // A reference member bound to the field lives on after the constructor, so it counts as
          // both unless it refers to const. Any other member takes a value.
          QualType t = init->getMember()->getType();
          if (t->isReferenceType()) return RefersToConst(t) ? kRead : kReadWrite;
          return kRead;
        }
        return kReadWrite;
      }
      if (p->get<Stmt>()) return kNone;  // a statement of its own: nothing uses the value
      return kReadWrite;
    }
    return kReadWrite;
  }

  // Stores names rather than declarations for owner and field, so that only the expression is left
  // to work out later.
  struct Pending {
    const MemberExpr* expr;
    std::string from;
    std::string field;
  };
  std::vector<Pending> pending_;
  std::vector<FunctionDecl*> library_;
  std::unordered_set<std::string>* seen_;
  ASTContext& ctx_;
  SourceManager& sm_;
  std::unordered_set<std::string>& out_;
  std::vector<std::string> stack_;
  // These three caches hold for one syntax tree, as their keys are its pointers and file numbers.
  llvm::DenseMap<const Decl*, std::string> usr_;
  llvm::DenseMap<const Decl*, bool> program_;
  llvm::DenseMap<FileID, std::string> files_;
};

class Consumer : public ASTConsumer {
 public:
  Consumer(std::ostream& out, std::unordered_set<std::string>& written, std::unordered_set<std::string>& seen)
      : out_(out), written_(written), seen_(seen) {}
  void HandleTranslationUnit(ASTContext& ctx) override {
    // Gathered for one unit first and then checked against written_. The order of lines within a
    // unit is that of a hash set and carries no meaning.
    std::unordered_set<std::string> lines;
    Facts facts(ctx, lines, seen_);
    // The library's own declarations are skipped: only its templates'
    // instances the program uses matter, and those are read as they are met.
    SourceManager& sm = ctx.getSourceManager();
    for (Decl* d : ctx.getTranslationUnitDecl()->decls())
      if (!sm.isInSystemHeader(d->getLocation())) facts.TraverseDecl(d);
    // The order matters: the walk above fills the library worklist, reading that adds more pending
    // uses, and classification comes last because it narrows the context's traversal scope.
    facts.TraverseLibraryUses();
    facts.ClassifyPending();
    for (const std::string& line : lines)
      if (written_.insert(line).second) out_ << line << '\n';
    out_.flush();
  }

 private:
  std::ostream& out_;
  std::unordered_set<std::string>& written_;
  std::unordered_set<std::string>& seen_;
};

class Action : public ASTFrontendAction {
 public:
  Action(std::ostream& out, std::unordered_set<std::string>& written, std::unordered_set<std::string>& seen)
      : out_(out), written_(written), seen_(seen) {}
  std::unique_ptr<ASTConsumer> CreateASTConsumer(CompilerInstance& ci, llvm::StringRef) override {
    // Set while the consumer is being made, which is before the source is parsed.
    ci.getDiagnostics().setSuppressAllDiagnostics(true);
    return std::make_unique<Consumer>(out_, written_, seen_);
  }

 private:
  std::ostream& out_;
  std::unordered_set<std::string>& written_;
  std::unordered_set<std::string>& seen_;
};

// The tool asks for a new action for each source, so what must last over the whole run lives here.
// It has to outlive the actions, which hold references to its sets.
class Factory : public tooling::FrontendActionFactory {
 public:
  explicit Factory(std::ostream& out) : out_(out) {}
  std::unique_ptr<FrontendAction> create() override { return std::make_unique<Action>(out_, written_, seen_); }

 private:
  std::ostream& out_;
  // Lines already written and bodies already read, over all the sources.
  std::unordered_set<std::string> written_;
  std::unordered_set<std::string> seen_;
};

// Null on failure, with the reason already printed; main then just returns 1.
std::unique_ptr<tooling::CompilationDatabase> LoadDatabase(const std::string& build) {
  std::string error;
  auto db = tooling::JSONCompilationDatabase::loadFromFile(build + "/compile_commands.json", error,
                                                            tooling::JSONCommandLineSyntax::AutoDetect);
  if (!db) std::cerr << "reach_facts: " << error << "\n";
  return db;
}

int Usage() {
  std::cerr << "usage: reach_facts units BUILD SRC\n"
               "       reach_facts facts BUILD SRC RESOURCE_DIR OUT FILE...\n";
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 4) return Usage();
  std::string mode = argv[1];
  std::string build = argv[2];
  // Has to be set before any call of IsProgramPath. The '/' is added only if missing, so a root of
  // "/" stays as it is.
  g_root = RealPath(argv[3]);
  if (g_root.empty() || g_root.back() != '/') g_root += '/';
  auto db = LoadDatabase(build);
  if (!db) return 1;
  if (mode == "units") {
    // An ordered set, so a source compiled more than once is listed once and the list comes out
    // sorted.
    std::set<std::string> files;
    for (const std::string& f : db->getAllFiles()) {
      std::string real = RealPath(f);
      if (IsProgramPath(real)) files.insert(real);
    }
    for (const std::string& f : files) std::cout << f << '\n';
    return 0;
  }
  if (mode != "facts" || argc < 6) return Usage();
  std::string resource = argv[4];
  std::ofstream out(argv[5]);
  if (!out) {
    std::cerr << "reach_facts: cannot write " << argv[5] << "\n";
    return 1;
  }
  int first = 6;
  // A tool outside clang's own install folder does not find the compiler's built-in headers by
  // itself, so their place is passed in.
  std::vector<std::string> extra = {"-w", "-resource-dir", resource};
  // An optional `--pch FILE` may stand before the sources; both words are skipped so that they are
  // not taken for sources.
  if (first + 1 < argc && std::string(argv[first]) == "--pch") {
    extra.push_back("-include-pch");
    extra.push_back(argv[first + 1]);
    first += 2;
  }
  std::vector<std::string> files(argv + first, argv + argc);
  tooling::ClangTool tool(*db, files);
  // Only the syntax is needed: no warnings, no sanitizers, no debug data.
  tool.appendArgumentsAdjuster(tooling::getClangStripOutputAdjuster());
  // Runs on each command line before the adjuster that adds `extra`, as adjusters apply in the
  // order they were appended.
  tool.appendArgumentsAdjuster([](const tooling::CommandLineArguments& args, llvm::StringRef) {
    tooling::CommandLineArguments kept;
    for (const std::string& a : args) {
      llvm::StringRef s(a);
      if (s.startswith("-fsanitize") || s.startswith("-fno-sanitize") || s == "-g" || s.startswith("-W")) continue;
      kept.push_back(a);
    }
    return kept;
  });
  tool.appendArgumentsAdjuster(
      tooling::getInsertArgumentAdjuster(extra, tooling::ArgumentInsertPosition::END));
  Factory factory(out);
  int rc = tool.run(&factory);
  out.close();
  if (rc != 0) std::cerr << "reach_facts: some sources did not parse\n";
  return rc;
}
