#pragma once

namespace kivo {

class FormManager;
class SystemInfo;

// Registers the program's four forms; the credits window reads the system through `system`.
void registerForms(FormManager& forms, SystemInfo& system);

} // namespace kivo
