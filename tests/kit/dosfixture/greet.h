/*
 * Declares the greeting that door.cpp calls and greet.cpp prints.
 */
#pragma once
void greet(const char* who);
