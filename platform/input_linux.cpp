// Linux test for waiting input (being written).
