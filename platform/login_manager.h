// Where logind answers on the system bus.
#pragma once

inline constexpr const char* login_manager_service = "org.freedesktop.login1";
inline constexpr const char* login_manager_path = "/org/freedesktop/login1";
inline constexpr const char* login_manager_interface = "org.freedesktop.login1.Manager";
