# Rewrites a .vtu as VTK's own writer writes a compressed one, the form
# ParaView saves by default: appended raw binary data, zlib-compressed
# blocks. For bench/qdconvert_vs_pvbatch.sh and the tests that open such a
# file directly.
#
# usage: pvpython vtu_zlib.py IN.vtu OUT.vtu   (or /usr/bin/python3 with ParaView's VTK modules)
import sys

from vtkmodules.vtkIOXML import vtkXMLUnstructuredGridReader, vtkXMLUnstructuredGridWriter

reader = vtkXMLUnstructuredGridReader()
reader.SetFileName(sys.argv[1])
reader.Update()
writer = vtkXMLUnstructuredGridWriter()
writer.SetInputData(reader.GetOutput())
writer.SetFileName(sys.argv[2])
writer.SetDataModeToAppended()
writer.EncodeAppendedDataOff()
writer.SetCompressorTypeToZLib()
writer.SetHeaderTypeToUInt64()
sys.exit(0 if writer.Write() == 1 else 1)
