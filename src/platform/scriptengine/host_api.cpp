/*
 * Connects native code with scripts in two ways. CallContext lets a running handler reach its
 * arguments, result and self object through the call's frame. Unit gathers declarations as plain
 * names, and Resolve later turns them into types, classes and symbols through UnitResolver, after
 * doing the same for the units it depends on. MakeFunc lays out the slots that CallContext later
 * reads, so the two must agree: self first, then the parameters, then the result.
 */
#include "platform/scriptengine/host_api.h"

#include <algorithm>
#include <functional>

#include "platform/scriptengine/errors.h"
#include "platform/scriptengine/exec.h"
#include "platform/scriptengine/program_impl.h"
#include "platform/scriptengine/symbols.h"
#include "platform/text/gbk.h"

namespace se {

// ---- CallContext --------------------------------------------------------------------------

Value* CallContext::Slot(const std::string& name) const {
  // Parameters start at slot 1 because slot 0 holds self. A parameter named Result would be found
  // before the function's own result.
  int i = fn_.ParamIndex(name);
  Value* v;
  if (i >= 0) v = &frame_[1 + i];
  else if (fn_.result_slot >= 0 && text::AnsiSameText(name, "Result")) v = &frame_[fn_.result_slot];
  else throw ScriptException("\"" + fn_.name + "\" has no parameter \"" + name + "\"");
  // A slot may hold a reference to a variable elsewhere, as var parameters need; following it here
  // makes reads and writes reach that variable.
  return v->kind() == VK::Ref ? v->ref_target() : v;
}

const Value& CallContext::Param(const std::string& name) const { return *Slot(name); }

void* CallContext::ParamObject(const std::string& name) const {
  ObjectData* d = Param(name).object();
  return d ? d->LiveExternal() : nullptr;
}

void CallContext::SetParam(const std::string& name, const Value& v) {
  int i = fn_.ParamIndex(name);
  // A name that is no parameter can go on to succeed in Slot just as Result, so the result type is
  // the one to convert to.
  const Type* t = i >= 0 ? fn_.params[i].type : fn_.result;
  *Slot(name) = ConvertToType(v, t);
}

Value CallContext::GetMember(const std::string& var, const std::string& member) const {
  RecordData* r = Slot(var)->record();
  if (!r) throw ScriptException("\"" + var + "\" is not a record");
  int i = r->type->FieldIndex(member);
  if (i < 0) throw ScriptException("Record \"" + var + "\" has no member \"" + member + "\"");
  return r->fields[i];
}

void CallContext::SetMember(const std::string& var, const std::string& member, const Value& v) {
  RecordData* r = Slot(var)->record();
  if (!r) throw ScriptException("\"" + var + "\" is not a record");
  int i = r->type->FieldIndex(member);
  if (i < 0) throw ScriptException("Record \"" + var + "\" has no member \"" + member + "\"");
  // The value takes the field's declared type before it is stored, and the write goes to the
  // record held by the variable, not to a copy.
  r->fields[i] = ConvertToType(v, r->type->fields[i].second);
}

void CallContext::SetResult(const Value& v) {
  // A negative slot marks a routine without a result, such as a procedure or a constructor.
  if (fn_.result_slot < 0) throw ScriptException("\"" + fn_.name + "\" has no result");
  frame_[fn_.result_slot] = ConvertToType(v, fn_.result);
}

const Value& CallContext::Result() const {
  if (fn_.result_slot < 0) throw ScriptException("\"" + fn_.name + "\" has no result");
  return frame_[fn_.result_slot];
}

ObjectData* CallContext::SelfObject() const { return frame_[0].object(); }

void* CallContext::External() const {
  ObjectData* d = SelfObject();
  return d ? d->LiveExternal() : nullptr;
}

void CallContext::SetExternal(void* obj, std::function<void(void*)> release) {
  ObjectData* d = SelfObject();
  if (!d) throw ScriptException("No object to attach to");
  // The old object is released before its pointer and release function are overwritten, since both
  // are lost afterwards.
  d->ReleaseExternal();
  d->external = obj;
  d->release = std::move(release);
}

void CallContext::SetOwnedExternal(std::shared_ptr<void> obj) {
  ObjectData* d = SelfObject();
  if (!d) throw ScriptException("No object to attach to");
  d->ReleaseExternal();
  // The raw pointer and alive are taken from obj first, because the capture below moves it away.
  d->external = obj.get();
  d->alive = obj;
  d->watched = true;
  // The closure owns a share of the object for as long as it exists and gives it up when called.
  // It is mutable because reset changes the captured pointer.
  d->release = [keep = std::move(obj)](void*) mutable { keep.reset(); };
}

void* CallContext::UserObject() const { return ex_.program ? ex_.program->user_object : nullptr; }

Program& CallContext::program() const { return *ex_.program->owner; }

const ClassInfo* CallContext::FindClass(const std::string& name) const {
  return ex_.program ? ex_.program->FindClass(name) : nullptr;
}

Value CallContext::NewExternalObject(void* obj, const ClassInfo* cls,
                                     std::function<void(void*)> release,
                                     const ObjectData* livesWith) const {
  // A missing object or class yields a nil object value rather than an error, so a handler can
  // pass on a failed lookup directly.
  if (!obj || !cls) return Value::Object(nullptr);
  Value v = NewObject(cls);
  v.object()->external = obj;
  v.object()->release = std::move(release);
  // The new object takes over the liveness mark of the object it belongs to, provided that one is
  // watched; otherwise it carries no such tie.
  if (livesWith && livesWith->watched) {
    v.object()->alive = livesWith->alive;
    v.object()->watched = true;
  }
  // Tracking enters the object among those whose reference cycles are broken when the program
  // ends.
  ex_.Track(v);
  return v;
}

// ---- Unit ---------------------------------------------------------------------------------

struct Unit::Decl {
  // One struct serves all kinds, and kind tells which of the other members count. The Add methods
  // fill it by position, so a change in member order must be made in each of them.
  enum Kind { Record, Enum, Const, Synonym, Function } kind;
  std::string name;
  std::vector<std::pair<std::string, std::string>> members;  // records
  std::vector<std::string> elements;                         // enumerations
  std::string type;                                          // constants, synonyms, results
  Value value;
  std::vector<ParamDecl> params;
  NativeHandler handler;
};

Unit::Unit(std::string name) : name_(std::move(name)) {}
Unit::~Unit() = default;

HostClassDecl& Unit::AddClass(const std::string& name, const std::string& ancestor) {
  // Each class has its own allocation, so the returned reference stays valid while further classes
  // are added.
  classes_.push_back(std::make_unique<HostClassDecl>());
  classes_.back()->name = name;
  classes_.back()->ancestor = ancestor;
  return *classes_.back();
}

HostClassDecl* Unit::FindClassDecl(const std::string& name) {
  for (auto& c : classes_)
    if (text::AnsiSameText(c->name, name)) return c.get();
  return nullptr;
}

void Unit::AddConstructor(HostClassDecl& cls, std::vector<ParamDecl> params, NativeHandler handler) {
  MethodDecl m;
  // Constructors declared this way share the name Create, whatever the class.
  m.name = "Create";
  m.kind = FuncKind::Constructor;
  m.params = std::move(params);
  m.handler = std::move(handler);
  cls.methods.push_back(std::move(m));
}

void Unit::AddFunction(const std::string& name, std::vector<ParamDecl> params,
                       const std::string& result, NativeHandler handler) {
  // The result is still just a type name here and is looked up in Resolve, so types may be added
  // after the functions that use them. An empty name makes a procedure.
  Decl d{Decl::Function, name, {}, {}, result, Value(), std::move(params), std::move(handler)};
  decls_.push_back(std::move(d));
}

void Unit::AddRecord(const std::string& name, std::vector<std::pair<std::string, std::string>> members) {
  Decl d{Decl::Record, name, std::move(members), {}, "", Value(), {}, nullptr};
  decls_.push_back(std::move(d));
}

void Unit::AddEnumeration(const std::string& name, std::vector<std::string> elements) {
  Decl d{Decl::Enum, name, {}, std::move(elements), "", Value(), {}, nullptr};
  decls_.push_back(std::move(d));
}

void Unit::AddConstant(const std::string& name, const std::string& type, const Value& value) {
  Decl d{Decl::Const, name, {}, {}, type, value, {}, nullptr};
  decls_.push_back(std::move(d));
}

void Unit::AddSynonym(const std::string& name, const std::string& type) {
  Decl d{Decl::Synonym, name, {}, {}, type, Value(), {}, nullptr};
  decls_.push_back(std::move(d));
}

// Resolves the names of one unit against itself, its dependencies and the system names.
class UnitResolver {
 public:
  UnitResolver(Unit& u, std::vector<Unit*> deps) : u_(u), deps_(std::move(deps)) {}

  // Returns null for an unknown name and for a name that is not a type. "array of" is peeled off
  // one level at a time, so "array of array of Integer" recurses twice. Each array mention creates
  // a new type object in the unit's arena.
  const Type* FindType(const std::string& name) {
    std::string n = name;
    size_t a = n.find_first_not_of(' '), b = n.find_last_not_of(' ');
    n = a == std::string::npos ? "" : n.substr(a, b - a + 1);
    std::string up = text::AnsiUpperCase(n);
    if (up.rfind("ARRAY OF ", 0) == 0) {
      const Type* e = FindType(n.substr(9));
      if (!e) return nullptr;
      Type* t = u_.arena_.NewType(TK::DynArray);
      t->elem = e;
      return t;
    }
    if (auto s = Find(up); s && s->kind == Symbol::TypeSym) return s->type;
    return nullptr;
  }

  std::shared_ptr<Symbol> Find(const std::string& up) {
    // The unit's own names hide those of its dependencies, which in turn hide the system names;
    // among dependencies the first match wins. The name must already be in upper case, as the keys
    // are.
    if (auto it = u_.symbols_.find(up); it != u_.symbols_.end()) return it->second;
    for (Unit* d : deps_)
      if (auto it = d->symbols_.find(up); it != d->symbols_.end()) return it->second;
    const SymbolMap& sys = SystemSymbols();
    if (auto it = sys.find(up); it != sys.end()) return it->second;
    return nullptr;
  }

  // Failure is an exception here, which ResolveOnce turns into the unit's error text.
  const Type* Need(const std::string& name, const std::string& where) {
    const Type* t = FindType(name);
    if (!t) throw std::runtime_error("unknown type \"" + name + "\" in " + where);
    return t;
  }

  void Declare(const std::string& name, std::shared_ptr<Symbol> s) {
    std::string up = text::AnsiUpperCase(name);
    // Only this unit's names are checked, ignoring case, so a unit may redeclare a name of a
    // dependency or of the system.
    if (u_.symbols_.count(up)) throw std::runtime_error("name \"" + name + "\" declared twice");
    u_.symbols_[up] = std::move(s);
  }

  static std::shared_ptr<Symbol> TypeSymbol(const Type* t) {
    auto s = std::make_shared<Symbol>();
    s->kind = Symbol::TypeSym;
    s->type = t;
    return s;
  }

  FuncDecl* MakeFunc(const std::string& name, FuncKind kind, const std::vector<ParamDecl>& params,
                     const std::string& result, NativeHandler handler, const std::string& where,
                     const Type* self_type) {
    FuncDecl* f = u_.arena_.NewFunc();
    f->name = name;
    f->kind = kind;
    f->defined = true;
    // A routine without a handler gets one that does nothing, so calling it has no effect.
    f->native = handler ? std::move(handler) : NativeHandler([](CallContext&) {});
    // Slot 0 is reserved even for plain functions, which have no self, so parameters start at slot
    // 1 for methods and functions alike.
    f->slot_types.push_back(self_type ? self_type : &Builtin().variant);
    for (const auto& ps : params) {
      Param p;
      p.name = ps.name;
      p.type = Need(ps.type, where);
      p.is_var = ps.is_var;
      p.has_default = ps.has_default;
      // Defaults are converted once, at declaration, so later use finds a value of the parameter's
      // own type.
      if (ps.has_default) p.def = ConvertToType(ps.def, p.type);
      f->params.push_back(p);
      f->slot_types.push_back(p.type);
    }
    if (!result.empty() && kind == FuncKind::Function) {
      f->result = Need(result, where);
      // The result follows the parameters: with two of them the slots are self 0, parameters 1 and
      // 2, result 3.
      f->result_slot = static_cast<int>(f->slot_types.size());
      f->slot_types.push_back(f->result);
    } else if (kind == FuncKind::Function) {
      throw std::runtime_error("function " + where + " has no result type");
    }
    return f;
  }

  // Works in passes so that declarations may refer to later ones. Type names are entered first and
  // still empty, then synonyms, and after that record fields, class members and ancestors are
  // filled in. Properties wait for finished classes. An exception leaves the passes half done, and
  // the caller then discards the symbols.
  void Run() {
    using D = Unit::Decl;
    for (const auto& f : u_.forwards_)
      if (!u_.FindClassDecl(f)) throw std::runtime_error("forward class \"" + f + "\" is never declared");
    std::vector<std::pair<HostClassDecl*, ClassInfo*>> classes;
    for (auto& cd : u_.classes_) {
      // The parent stays null for now because the ancestor may be declared further down.
      ClassInfo* c = u_.arena_.NewClass(cd->name, nullptr);
      c->is_host = true;
      Declare(cd->name, TypeSymbol(c->type));
      classes.push_back({cd.get(), c});
    }
    for (auto& d : u_.decls_) {
      if (d.kind == D::Enum) {
        Type* t = u_.arena_.NewType(TK::Enum, d.name);
        t->enum_names = d.elements;
        Declare(d.name, TypeSymbol(t));
        // Elements become constants of the unit itself, numbered from 0. Two enumerations that
        // share an element name therefore collide in Declare.
        for (size_t i = 0; i < d.elements.size(); ++i) {
          auto s = std::make_shared<Symbol>();
          s->kind = Symbol::Const;
          s->type = t;
          s->value = Value(static_cast<int64_t>(i));
          Declare(d.elements[i], s);
        }
      } else if (d.kind == D::Record) {
        // The record has no fields yet; they are added once all type names are known, so records
        // can name each other.
        Declare(d.name, TypeSymbol(u_.arena_.NewType(TK::Record, d.name)));
      }
    }
    // Synonyms may name each other; resolve until nothing changes.
    std::vector<D*> pending;
    for (auto& d : u_.decls_)
      if (d.kind == D::Synonym) pending.push_back(&d);
    while (!pending.empty()) {
      std::vector<D*> left;
      for (D* d : pending) {
        // With A naming B and B naming Integer, the first round declares B and leaves A, and the
        // second declares A.
        if (const Type* t = FindType(d->type)) Declare(d->name, TypeSymbol(t));
        else left.push_back(d);
      }
      // A round that declares nothing means the rest name unknown types or each other in a circle,
      // and another round would change nothing.
      if (left.size() == pending.size())
        throw std::runtime_error("unknown type \"" + left[0]->type + "\" of synonym " + left[0]->name);
      pending.swap(left);
    }
    for (auto& d : u_.decls_) {
      if (d.kind != D::Record) continue;
      // The lookup finds the record this unit declared above, since own names come first and
      // duplicates are refused, so it may still be altered.
      Type* t = const_cast<Type*>(FindType(d.name));
      for (auto& [m, ty] : d.members) t->fields.push_back({m, Need(ty, "record " + d.name)});
    }
    for (auto& [cd, c] : classes) {
      if (cd->ancestor.empty()) {
        // A class without a named ancestor descends from the root object class.
        c->parent = const_cast<ClassInfo*>(Roots().tobject);
      } else {
        const Type* p = Need(cd->ancestor, "class " + cd->name);
        if (p->kind != TK::Class) throw std::runtime_error("ancestor of " + cd->name + " is not a class");
        c->parent = p->cls;
      }
      for (auto& [fname, ftype] : cd->fields) c->fields.push_back({fname, Need(ftype, "class " + cd->name), 0});
      for (auto& m : cd->methods) {
        // For a class method slot 0 holds a class reference instead of an instance, so it gets the
        // reference type.
        FuncDecl* f = MakeFunc(m.name, m.kind, m.params, m.result, m.handler, cd->name + "." + m.name,
                               m.is_class_method ? c->ref_type : c->type);
        f->owner = c;
        f->is_class_method = m.is_class_method;
        f->is_virtual = m.attributes & kVirtual;
        f->is_override = m.attributes & kOverride;
        f->is_reintroduce = m.attributes & kReintroduce;
        f->is_abstract = m.attributes & kAbstract;
        // MakeFunc supplied a handler that does nothing; an abstract method without its own
        // handler goes back to none.
        if (f->is_abstract && !m.handler) f->native = nullptr;
        c->methods.push_back(f);
      }
    }
    // Parents first, so that virtual tables and field indexes build on complete ancestors.
    std::vector<ClassInfo*> done;
    std::function<void(ClassInfo*)> finish = [&](ClassInfo* c) {
      // A class can be reached both through a descendant and through the loop below, but must be
      // finished once.
      if (std::find(done.begin(), done.end(), c) != done.end()) return;
      // Just the parents declared in this unit are searched for. One from a dependency was handled
      // when that unit was resolved.
      for (auto& [cd, other] : classes)
        if (other == c->parent) finish(other);
      // An override of a method the ancestor does not declare virtual is taken as a new one.
      for (FuncDecl* f : c->methods)
        if (f->is_override) {
          // The parent's vindex is read here, which is one reason why the parent has to be
          // finished before this loop.
          FuncDecl* inh = c->parent ? c->parent->FindMethod(f->name) : nullptr;
          if (!inh || inh->vindex < 0) {
            f->is_override = false;
            f->is_virtual = true;
          }
        }
      std::string err = FinishClass(c);
      if (!err.empty()) throw std::runtime_error(err);
      done.push_back(c);
    };
    for (auto& [cd, c] : classes) finish(c);
    // Properties are resolved when the whole unit is known.
    for (auto& [cd, c] : classes) {
      for (auto& ps : cd->props) {
        PropInfo p;
        p.name = ps.name;
        p.type = Need(ps.type, "property " + cd->name + "." + ps.name);
        p.read_name = ps.read;
        p.write_name = ps.write;
        p.is_default = ps.is_default;
        for (auto& ip : ps.index) {
          Param q;
          q.name = ip.name;
          q.type = Need(ip.type, "property " + cd->name + "." + ps.name);
          p.index_params.push_back(q);
        }
        // Fields are tried before methods, so a field wins if both bear the name. An empty
        // accessor leaves both targets untouched, as for a property without a write side.
        auto resolve = [&](const std::string& acc, int& field, FuncDecl*& fn) {
          if (acc.empty()) return;
          if (const FieldInfo* f = c->FindField(acc)) { field = f->index; return; }
          fn = c->FindMethod(acc);
          if (!fn) throw std::runtime_error("unknown accessor \"" + acc + "\" of property " + cd->name + "." + ps.name);
        };
        // This must come after the classes are finished, because the field index is copied into
        // the property and would otherwise be the 0 it was created with.
        resolve(p.read_name, p.read_field, p.getter);
        resolve(p.write_name, p.write_field, p.setter);
        c->props.push_back(std::move(p));
      }
    }
    for (auto& d : u_.decls_) {
      if (d.kind == D::Function) {
        auto s = std::make_shared<Symbol>();
        s->kind = Symbol::Func;
        // The empty type name selects a procedure, so a missing result is not reported as an error
        // for a plain function, while a method declared as a function must name one.
        s->fn = MakeFunc(d.name, d.type.empty() ? FuncKind::Procedure : FuncKind::Function, d.params,
                         d.type, d.handler, d.name, nullptr);
        Declare(d.name, s);
      } else if (d.kind == D::Const) {
        auto s = std::make_shared<Symbol>();
        s->kind = Symbol::Const;
        s->type = Need(d.type, "constant " + d.name);
        s->value = ConvertToType(d.value, s->type);
        Declare(d.name, s);
      }
    }
  }

 private:
  Unit& u_;
  std::vector<Unit*> deps_;
};

std::string Unit::Resolve(const std::vector<Unit*>& all) {
  // The work is done once and later calls get the remembered error text. In a dependency cycle the
  // inner call returns here too, which ends the recursion.
  if (resolved_) return error_;
  resolved_ = true;  // also guards against dependency cycles
  error_ = ResolveOnce(all);
  return error_;
}

std::string Unit::ResolveOnce(const std::vector<Unit*>& all) {
  std::vector<Unit*> deps;
  // Gathers direct and indirect dependencies depth first, without this unit and without
  // duplicates: if A uses B and B uses C, A gets B, then C. The duplicate test also stops the walk
  // in a cycle, and the order decides whose name is found first.
  std::function<void(Unit*)> add = [&](Unit* u) {
    for (const auto& dn : u->deps_)
      for (Unit* o : all)
        if (text::AnsiSameText(o->name_, dn) && o != this &&
            std::find(deps.begin(), deps.end(), o) == deps.end()) {
          deps.push_back(o);
          add(o);
        }
  };
  add(this);
  // Checks the direct names alone; those further down are checked when each dependency resolves
  // itself below.
  for (const auto& dn : deps_) {
    bool found = false;
    for (Unit* o : all) found = found || text::AnsiSameText(o->name_, dn);
    if (!found) return "unknown unit \"" + dn + "\"";
  }
  // Dependencies go first because the resolver looks names up in their symbol tables. The first
  // failure becomes this unit's error as well.
  for (Unit* d : deps) {
    std::string err = d->Resolve(all);
    if (!err.empty()) return err;
  }
  try {
    UnitResolver(*this, deps).Run();
  } catch (const std::exception& e) {
    // Names declared before the failure are dropped, so no other unit can find symbols that are
    // half built.
    symbols_.clear();
    return e.what();
  }
  return "";
}

}  // namespace se
