// The UTF-16 code units of a string, as an array the shell reads in place.
(text) => {
  const units = new Uint16Array(text.length);
  for (let i = 0; i < text.length; i++) units[i] = text.charCodeAt(i);
  return units;
}
