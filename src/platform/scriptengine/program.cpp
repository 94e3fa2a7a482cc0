/*
 * Carries a script from source text to execution. An Engine resolves its units and, if all of them
 * succeed, compiles the text into the ProgramImpl that a Program owns; problems are collected
 * there as messages instead of being thrown. Begin builds the run state with the globals, RunMain
 * and FunctionCall work on that same state, and End takes it down, so globals keep their values
 * between calls until End. A program with compile errors never gets a run state.
 */
#include "platform/scriptengine/program.h"

#include "platform/scriptengine/host_api.h"
#include "platform/scriptengine/parser.h"
#include "platform/scriptengine/program_impl.h"
#include "platform/text/gbk.h"

namespace se {

// ---- ProgramImpl --------------------------------------------------------------------------

std::shared_ptr<Symbol> ProgramImpl::FindSymbol(const std::string& upper) const {
  // The script's own names hide those of units; among units the one added first wins.
  if (auto it = globals.find(upper); it != globals.end()) return it->second;
  for (const SymbolMap* m : unit_maps)
    if (auto it = m->find(upper); it != m->end()) return it->second;
  return nullptr;
}

const ClassInfo* ProgramImpl::FindClass(const std::string& name) const {
  std::string u = text::AnsiUpperCase(name);
  auto s = FindSymbol(u);
  // A symbol of that name that is not a class does not end the search; the built-in root classes
  // are still tried.
  if (s && s->kind == Symbol::TypeSym && s->type->kind == TK::Class) return s->type->cls;
  const RootClasses& r = Roots();
  for (const ClassInfo* c : {r.tobject, r.exception, r.econvert, r.edivbyzero, r.erange})
    if (text::AnsiSameText(c->name, name)) return c;
  return nullptr;
}

// ---- Engine -------------------------------------------------------------------------------

Engine::Engine() = default;
Engine::~Engine() = default;

void Engine::AddUnit(std::shared_ptr<Unit> unit) { units_.push_back(std::move(unit)); }

// Hands back a Program even on failure, so the caller has to ask HasErrors before using it.
std::unique_ptr<Program> Engine::Compile(const std::string& text) {
  auto impl = std::make_unique<ProgramImpl>();
  // Units are resolved once, dependencies first.
  std::vector<Unit*> all;
  // The full list is ready before the first Resolve, so a unit can refer to one that was added
  // after it.
  for (auto& u : units_) all.push_back(u.get());
  bool ok = true;
  for (auto& u : units_) {
    {
      std::string err = u->Resolve(all);
      // The loop goes on after a failed unit so that each broken unit gets its message; only
      // compiling the text is skipped.
      if (!err.empty()) {
        CompileMessage m;
        m.text = "Unit \"" + u->name() + "\": " + err;
        impl->messages.push_back(m);
        ok = false;
      }
    }
    // The shared pointer keeps the unit alive as long as the program, which the raw pointer to its
    // symbol map on the next line depends on.
    impl->units.push_back(u);
    impl->unit_maps.push_back(&u->symbols());
  }
  if (ok) {
    Compiler c(*impl, include_);
    c.Compile(text);
  }
  auto prog = std::make_unique<Program>(std::move(impl));
  return prog;
}

// ---- Program ------------------------------------------------------------------------------

Program::Program(std::unique_ptr<ProgramImpl> impl) : impl_(std::move(impl)) { impl_->owner = this; }

// Ends a run still in progress while impl_ is intact.
Program::~Program() { End(); }

const std::vector<CompileMessage>& Program::messages() const { return impl_->messages; }

bool Program::HasErrors() const {
  for (const auto& m : impl_->messages)
    if (m.kind == CompileMessage::kError) return true;
  return false;
}

bool Program::running() const { return impl_->exec != nullptr; }

// Does nothing if a run is already active, so callers may use it freely without losing the
// globals.
void Program::Begin() {
  if (impl_->exec || HasErrors()) return;
  auto ex = std::make_unique<Exec>();
  ex->program = impl_.get();
  ex->globals.reserve(impl_->global_types.size());
  // All globals get default values first, since an initializer may read any slot.
  for (const Type* t : impl_->global_types) ex->globals.push_back(DefaultValue(t));
  FrameStack::Mark base;
  // Initializers are evaluated in this bottom frame, so it must exist before the next line.
  ex->frame = ex->stack.Push(1, base);
  for (auto& [slot, init] : impl_->global_inits) ex->globals[slot] = init->Eval(*ex);
  // Published last: if an initializer throws, the program still counts as not running.
  impl_->exec = std::move(ex);
}

void Program::End() {
  if (!impl_->exec) return;
  // Objects may hold external objects whose release runs here; globals go first, then the
  // fields of objects still alive (cycles).
  impl_->exec->globals.clear();
  impl_->exec->handling.clear();
  impl_->exec->BreakCycles();
  // The state stays reachable through impl_ until this point, because releasing objects above can
  // run code.
  impl_->exec.reset();
}

// Needs Begin first and returns false without a message otherwise. A runtime error becomes a
// message, with line and column if a position is known, and the run state is kept; ending it is up
// to the caller.
bool Program::RunMain() {
  if (!impl_->exec) return false;
  Exec& ex = *impl_->exec;
  try {
    impl_->main->Run(ex);
    return true;
  } catch (const std::exception& e) {
    last_error_ = e.what();
    CompileMessage m;
    m.text = std::string("Runtime Error: ") + e.what();
    if (ex.pos) {
      m.line = ex.pos->line;
      m.col = ex.pos->col;
    }
    impl_->messages.push_back(m);
    return false;
  }
}

bool Program::Execute() {
  if (HasErrors()) return false;
  // Drops the globals of an earlier run, as Begin alone would keep them.
  End();
  Begin();
  bool ok = RunMain();
  End();
  return ok;
}

void Program::SetUserObject(void* obj) { impl_->user_object = obj; }
void* Program::user_object() const { return impl_->user_object; }
void Program::SetReachGuard(std::shared_ptr<reach::Guard> guard) { impl_->guard = std::move(guard); }

void Program::SetPrintOutput(std::function<void(const std::string&, bool)> out) {
  impl_->print = std::move(out);
}

// Looks only at the script's own functions, not at those of units, and starts a run if there is
// none. The returned call refers to this Program and must not outlive it.
std::unique_ptr<FunctionCall> Program::FindFunction(const std::string& name) {
  if (HasErrors()) return nullptr;
  auto it = impl_->globals.find(text::AnsiUpperCase(name));
  if (it == impl_->globals.end() || it->second->kind != Symbol::Func) return nullptr;
  Begin();
  return std::make_unique<FunctionCall>(*this, *it->second->fn);
}

Value Program::GetGlobal(const std::string& name) const {
  // An empty Value stands for no active run as well as for an unknown name, so read globals before
  // End.
  if (!impl_->exec) return Value();
  auto it = impl_->globals.find(text::AnsiUpperCase(name));
  if (it == impl_->globals.end() || it->second->kind != Symbol::Var) return Value();
  return impl_->exec->globals[it->second->slot];
}

// ---- FunctionCall -------------------------------------------------------------------------

FunctionCall::FunctionCall(Program& prog, const FuncDecl& fn) : prog_(prog), fn_(fn) {
  for (const auto& p : fn.params) args_.push_back(p.has_default ? p.def : DefaultValue(p.type));
}

FunctionCall::~FunctionCall() = default;

const std::string& FunctionCall::name() const { return fn_.name; }

// Turns a wrong name into an exception; HasParam and ParamIndexOf are the ways to ask without one.
int FunctionCall::Index(const std::string& name) const {
  int i = fn_.ParamIndex(name);
  if (i < 0) throw ScriptException("Function \"" + fn_.name + "\" has no parameter \"" + name + "\"");
  return i;
}

bool FunctionCall::HasParam(const std::string& name) const { return fn_.ParamIndex(name) >= 0; }

void FunctionCall::SetParam(const std::string& name, const Value& v) {
  int i = Index(name);
  args_[i] = ConvertToType(v, fn_.params[i].type);
}

void FunctionCall::SetObjectParam(const std::string& name, void* obj, const std::string& class_name) {
  int i = Index(name);
  // A null pointer leaves the argument as it was, but the name has been checked by then.
  if (!obj) return;
  const ClassInfo* c = prog_.impl().FindClass(class_name);
  if (!c) throw ScriptException("Unable to register external object of type \"" + class_name + "\". Class not found");
  Value o = NewObject(c);
  o.object()->external = obj;
  // One token is shared by all objects handed to the same call. Call gives it up at the end, and
  // the next object set makes a new one.
  if (!handed_) handed_ = std::make_shared<int>(0);
  o.object()->alive = handed_;
  o.object()->watched = true;
  args_[i] = ConvertToType(o, fn_.params[i].type);
}

Value FunctionCall::GetParam(const std::string& name) const { return args_[Index(name)]; }

int FunctionCall::ParamIndexOf(const std::string& name) const { return fn_.ParamIndex(name); }

void FunctionCall::SetParamAt(int index, const Value& v) {
  if (index < 0 || index >= static_cast<int>(args_.size())) throw ScriptException("Parameter index out of range");
  args_[index] = ConvertToType(v, fn_.params[index].type);
}

// The reference points into args_, so a later SetParam or call can change what it shows.
const Value& FunctionCall::GetParamAt(int index) const {
  if (index < 0 || index >= static_cast<int>(args_.size())) throw ScriptException("Parameter index out of range");
  return args_[index];
}

void* FunctionCall::GetParamObject(const std::string& name) const {
  ObjectData* d = args_[Index(name)].object();
  // Once the script has destroyed the object, its external pointer is no longer given out.
  return d && !d->destroyed ? d->external : nullptr;
}

Value FunctionCall::Call() {
  ProgramImpl& impl = prog_.impl();
  // Brings the run back if End was called since FindFunction; with a run active it changes
  // nothing.
  prog_.Begin();
  if (!impl.exec) throw ScriptException("The program cannot run");
  std::vector<Value> argv(args_.size());
  // A var parameter gets a reference to its entry in args_, so GetParam shows what the script
  // wrote there. Others get a clone, which keeps the stored arguments unchanged for another call.
  for (size_t i = 0; i < args_.size(); ++i)
    argv[i] = fn_.params[i].is_var ? Value::RefTo(&args_[i]) : args_[i].Clone();
  Exec& ex = *impl.exec;
  // Cleans up on normal return and on an exception alike. The mark is the hold count before the
  // call, so in a nested call the holds of the outer one remain.
  struct Drop {
    Exec& ex;
    size_t mark;
    std::shared_ptr<const void>& handed;
    ~Drop() {
      ex.DropHolds(mark);
      handed.reset();  // the host's objects may go once the call is over
    }
  } drop{ex, ex.hold_count, handed_};
  return CallRoutine(ex, &fn_, Value(), argv.data(), static_cast<int>(argv.size()));
}

}  // namespace se
